/*
 * Checks the text helpers: enum names and values, identifier rules, and CSV reading and writing.
 * The enum tests work on two small enumerations, each with a table of names that EnumTableOf
 * returns for its type. Most tests loop over a table of inputs and expected results and print the
 * failing input. The last CSV test goes through a real file in the temporary directory and reads
 * back what was appended.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/engine/Log.h"
#include "runtime/CsvReader.h"
#include "runtime/EnumUtils.h"
#include "runtime/Format.h"
#include "runtime/StringUtils.h"

namespace tc {

// Test enumerations live in tc itself: argument-dependent lookup finds their names there.
enum class TextUtilsTestItem : int32_t {
  // The values are deliberately not in rising order, so a sorted list can be told from one in
  // order of declaration.
  None = 0,
  Keys = 1,
  UnlimitedLivesInMinutes = 20,
  Shop_Tiles = 5,
  IAPScreen = 7,
  MaxLife1 = 24,
  x_Y_Z = 3,
};
inline constexpr EnumName<TextUtilsTestItem> kTextUtilsTestItemNames[] = {
    {TextUtilsTestItem::None, "None"},
    {TextUtilsTestItem::Keys, "Keys"},
    {TextUtilsTestItem::UnlimitedLivesInMinutes, "UnlimitedLivesInMinutes"},
    {TextUtilsTestItem::Shop_Tiles, "Shop_Tiles"},
    {TextUtilsTestItem::IAPScreen, "IAPScreen"},
    {TextUtilsTestItem::MaxLife1, "MaxLife1"},
    {TextUtilsTestItem::x_Y_Z, "x_Y_Z"},
};
// The parameter has no name because its value does not matter; its type alone selects the
// overload.
constexpr EnumTable<TextUtilsTestItem> EnumTableOf(TextUtilsTestItem) {
  return {"TextUtilsTestItem", kTextUtilsTestItemNames};
}

// 255 is the largest value a uint8_t holds, so this also covers a member at the top of the
// underlying range.
enum class TextUtilsTestCase : uint8_t { RUV = 0, TUT = 4, None = 255 };
inline constexpr EnumName<TextUtilsTestCase> kTextUtilsTestCaseNames[] = {
    {TextUtilsTestCase::RUV, "RUV"}, {TextUtilsTestCase::TUT, "TUT"}, {TextUtilsTestCase::None, "None"}};
constexpr EnumTable<TextUtilsTestCase> EnumTableOf(TextUtilsTestCase) {
  return {"TextUtilsTestCase", kTextUtilsTestCaseNames};
}

namespace {

using Item = TextUtilsTestItem;
using platform::LogCapture;
using platform::LogLevel;

TEST(EnumUtilsTest, ParseAcceptsExactNamesOnly) {
  LogCapture capture;
  EXPECT_EQ(EnumUtils::Parse<Item>("UnlimitedLivesInMinutes"), Item::UnlimitedLivesInMinutes);
  // Spaces around a name are dropped before the comparison; the name itself must match exactly.
  EXPECT_EQ(EnumUtils::Parse<Item>("  Keys "), Item::Keys);
  EXPECT_EQ(capture.Lines().size(), 0u);

  // Letter case, numerals (even of a member) and comma lists all fail, are logged, give 0.
  for (const char* bad : {"keys", "20", "1", "Keys, Shop_Tiles", "", "Nope"}) {
    // Cleared for each input, so the count of one below belongs to this input alone.
    capture.Clear();
    EXPECT_EQ(EnumUtils::Parse<Item>(bad), Item::None) << bad;
    ASSERT_EQ(capture.Lines().size(), 1u) << bad;
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(capture.Lines()[0].text,
              std::string("Undefined Enum value ") + bad + " in TextUtilsTestItem");
  }
  EXPECT_FALSE(EnumUtils::TryParse<Item>("20").has_value());
}

TEST(EnumUtilsTest, ValuesCountAndLookUp) {
  // Ordered by value: 0, 1, 3, 5, 7, 20, 24.
  const std::vector<Item> expected{Item::None,    Item::Keys, Item::x_Y_Z, Item::Shop_Tiles,
                                   Item::IAPScreen, Item::UnlimitedLivesInMinutes, Item::MaxLife1};
  EXPECT_EQ(EnumUtils::GetValues<Item>(), expected);
  EXPECT_EQ(EnumUtils::Count<Item>(), 7);
  EXPECT_EQ(EnumUtils::GetValue<TextUtilsTestCase>(4, TextUtilsTestCase::None), TextUtilsTestCase::TUT);
  // 3 is not a member of this enumeration, so the given fallback comes back.
  EXPECT_EQ(EnumUtils::GetValue<TextUtilsTestCase>(3, TextUtilsTestCase::None), TextUtilsTestCase::None);

  EXPECT_EQ(ToString(Item::Keys), "Keys");
  // A value without a name prints as its number, so text made from unknown values stays readable.
  EXPECT_EQ(ToString(static_cast<Item>(99)), "99");
  EXPECT_EQ(ToString(TextUtilsTestCase::None), "None");
  // D2 pads the number to two digits: 3 becomes 03.
  EXPECT_EQ(Format("{0}{1:D2}_game_scene_loading_started", TextUtilsTestCase::TUT, 3),
            "TUT03_game_scene_loading_started");
}

TEST(EnumUtilsTest, IdsReadAsSentences) {
  struct Case {
    Item value;
    const char* expected;
  };
  // A space goes between a small letter and a capital, and an underscore between the two becomes "
  // - ". Digits start no new word, and a run of capitals such as "IAPScreen" is not split. In
  // "x_Y_Z" the second underscore follows a capital and stays.
  const Case cases[] = {
      {Item::UnlimitedLivesInMinutes, "Unlimited Lives In Minutes"},
      {Item::Shop_Tiles, "Shop - Tiles"},
      {Item::MaxLife1, "Max Life1"},
      {Item::IAPScreen, "IAPScreen"},
      {Item::x_Y_Z, "x - Y_Z"},
      {static_cast<Item>(42), "42"},
  };
  for (const auto& c : cases) EXPECT_EQ(EnumUtils::ConvertIdToSentence(c.value), c.expected);
  EXPECT_EQ(EnumUtils::IdToSentence("LevelResultsScreen"), "Level Results Screen");
  EXPECT_EQ(EnumUtils::IdToSentence("shopTile_Set"), "shop Tile - Set");
  EXPECT_EQ(EnumUtils::IdToSentence("aBcD_Ef"), "a Bc D_Ef");  // "_" after a capital stays
}

TEST(StringUtilsTest, IdentifierRules) {
  struct Case {
    const char* text;
    bool textId;
    bool fileName;
  };
  // A text id starts with a small letter, goes on with small letters, digits or underscores, and
  // must not end in an underscore. File names follow the same rules but allow no digits. One
  // newline at the end is accepted, two are not.
  const Case cases[] = {
      {"a", true, true},         {"a_1", true, false},      {"abc_def", true, true},
      {"a_", false, false},      {"_a", false, false},      {"", false, false},
      {"A", false, false},       {"a-b", false, false},     {"level1", true, false},
      {"a\n", true, true},       {"a\n\n", false, false},   {"\n", false, false},
      {"a b", false, false},     {"a__b", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringUtils::ValidateTextId(c.text), c.textId) << '"' << c.text << '"';
    EXPECT_EQ(StringUtils::ValidateLocalizationFileName(c.text), c.fileName) << '"' << c.text << '"';
  }
}

TEST(CsvReaderTest, SplitsLinesIntoFields) {
  using V = std::vector<std::string>;
  struct Case {
    const char* line;
    V expected;
  };
  // A comma at the very end adds no empty field, so "a,b," gives two, but a carriage return after
  // the last field does add one. Inside a quoted field a doubled quote stands for one, so four
  // quotes in a row give a single quote character.
  const Case cases[] = {
      {"a,,b", {"a", "", "b"}},
      {"a,b,", {"a", "b"}},
      {",a", {"", "a"}},
      {"a,b\r", {"a", "b", ""}},
      {R"("x, y",z)", {"x, y", "z"}},
      {R"("abc)", {R"("abc)"}},          // never closed: plain, keeps its quote
      {"", {}},
      {R"(say "hi",b)", {R"(say "hi")", "b"}},  // quotes inside a plain field stay
      {R"("he said ""no""",b)", {R"(he said "no")", "b"}},
      {R"("",b)", {"", "b"}},
      {R"("""")", {R"(")"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvReader::SplitCsvLine(c.line), c.expected) << c.line;
}

TEST(CsvReaderTest, GridIsColumnByLineWithOneSpareOfEach) {
  const auto grid = CsvReader::SplitCsvGrid("a,b\nc");
  // The widest line has two fields and there are two lines; one spare of each makes 3 by 3.
  ASSERT_EQ(grid.size(), 3u);
  for (const auto& column : grid) ASSERT_EQ(column.size(), 3u);
  EXPECT_EQ(grid[0][0], "a");
  EXPECT_EQ(grid[1][0], "b");
  EXPECT_EQ(grid[0][1], "c");
  int absent = 0;
  for (const auto& column : grid) {
    for (const auto& cell : column) absent += !cell.has_value();
  }
  // Nine cells less the three filled ones leaves six. Absent cells hold no value, which differs
  // from an empty string.
  EXPECT_EQ(absent, 6);

  const auto quoted = CsvReader::SplitCsvGrid(R"("a ""b"" c",d)");
  EXPECT_EQ(quoted[0][0], R"(a "b" c)");
  EXPECT_EQ(quoted[1][0], "d");
  // Empty text has no fields, so just the spare column is left.
  EXPECT_EQ(CsvReader::SplitCsvGrid("").size(), 1u);
}

TEST(CsvReaderTest, AppendedRecordsReadBackWithTheirQuotes) {
  // The process id keeps test runs at the same time from sharing a file, and removing it first
  // matters because appending would add to leftovers.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tc_csv_" + std::to_string(::getpid()) + ".csv"))
          .string();
  std::filesystem::remove(path);
  ASSERT_TRUE(CsvReader::AppendCSVFile(path, "level_1", "5"));
  ASSERT_TRUE(CsvReader::AppendCSVFile(path, "quote", R"(say "hi", then go)"));
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_EQ(text.str(), "\n\"level_1\",\"5\"\n\"quote\",\"say \"\"hi\"\", then go\"");

  const auto grid = CsvReader::SplitCsvGrid(text.str());
  EXPECT_EQ(grid[0][1], "level_1");
  EXPECT_EQ(grid[1][1], "5");
  EXPECT_EQ(grid[0][2], "quote");
  EXPECT_EQ(grid[1][2], R"(say "hi", then go)");
  std::filesystem::remove(path);

  // Appending creates a missing file but not a missing directory; the failure is returned as
  // false, not thrown.
  EXPECT_FALSE(CsvReader::AppendFile("/nonexistent-dir/x.csv", "x"));
  EXPECT_FALSE(CsvReader::AppendCSVFile("/nonexistent-dir/x.csv", "k", "v"));
}

}  // namespace
}  // namespace tc
