// Every reader of outside data refuses what fuzzing found, with a message that names the file,
// and never aborts: numbers no double holds, numbers past their field's type, nesting deep
// enough to overflow the stack when the value is copied, text that is no UTF-8, tables whose
// cells grow with the square of the text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/level/GameConfig.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FilePreferences.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/http/BundleCache.h"
#include "platform/present/Animator.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/CsvReader.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, an engine and a log capture. The process id and the test's
// name are both in the folder's name, so test processes running side by side do not share files.
class OutsideInputTest : public ::testing::Test {
 protected:
  OutsideInputTest()
      : dir_(fs::temp_directory_path() /
             ("tc_outside_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // A process that died earlier may have had the same id and left files behind; the test must
    // start from an empty folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~OutsideInputTest() override { fs::remove_all(dir_); }

  // Binary mode keeps the bytes as given, which the malformed texts depend on. The stream is a
  // temporary, so the file is flushed and closed before its path is returned.
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path file = dir_ / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  // What each reader says about a text: its error, or what it logged; empty when it took it.
  std::string Read(const std::string& reader, const std::string& text) {
    // Only what this call logs may count as the reader's answer, since the capture lives for the
    // whole test.
    log.Clear();
    std::string error;
    try {
      if (reader == "level file") {
        Level level;
        LevelFile::Load(Write("level.json", text), dir_, level, error);
      } else if (reader == "field settings") {
        nlohmann::json j;
        // Parsing and reading refuse in different ways: ParseText returns false and fills the
        // error, while Read throws. Settings are read only from text that parsed.
        if (LevelFile::ParseText(text, "field_settings.json", j, error)) {
          FieldSettings settings;
          settings.Read(j, dir_);
        }
      } else if (reader == "preferences") {
        Write(platform::FilePreferences::kFileName, text);
        const platform::FilePreferences prefs(dir_);
        // A bad preferences file does not throw; it is set aside, and the message is taken from
        // the log below. Returning here means an accepted file answers with an empty string
        // whatever was logged.
        if (prefs.SetAside().empty()) return "";
      } else if (reader == "template") {
        platform::Template::Parse(text, "templates/fuzz.json", false);
      } else if (reader == "animator") {
        platform::AnimatorController::Parse(platform::ParseJson(text, "animators/fuzz.json"),
                                            "animators/fuzz.json");
      } else if (reader == "remote configuration") {
        GameConfigController controller;
        controller.ApplyRemoteText(text);
      } else if (reader == "bundle") {
        platform::AssetBundle::Parse(text);
      } else if (reader == "SDK message") {
        platform::Nimbrel::Instance().ReceiveMessage("ConfigError", text);
      } else if (reader == "CSV") {
        CsvReader::SplitCsvGrid(text, "table.csv");
      }
    } catch (const platform::DataError& e) {
      // Handlers are tried in order, so the one for std::exception has to stay last or it would
      // also take the invalid_argument refusals. What reaches it is a failure no reader is meant
      // to let out, such as the JSON library's own exception, and its prefix is what the tests
      // look for.
      error = e.what();
    } catch (const std::invalid_argument& e) {
      error = e.what();  // how the field's settings readers refuse
    } catch (const std::exception& e) {
      error = std::string("unexpected: ") + e.what();
    }
    // Some readers log a refusal instead of throwing it, so both kinds end up in one string. An
    // empty answer therefore also means that nothing was logged.
    for (const auto& line : log.Lines()) error += "\n" + line.text;
    return error;
  }

  fs::path dir_;
  // Members are built in this order and destroyed in reverse: the capture starts after the engine
  // is up and ends before it goes.
  platform::Engine engine{TC_DATA_DIR};
  platform::LogCapture log;
};

// Nested(3) is "[[[]]]": valid JSON at any depth above zero, so only a depth limit can refuse it.
std::string Nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(OutsideInputTest, WhatFuzzingFoundIsRefusedWithAMessage) {
  struct Case {
    const char* reader;
    std::string text;
    std::string message;  // a part of it; the file is named too
  };
  // This makes 400000 characters nested 200000 deep, against the bound of 200 in the expected
  // messages.
  const std::string deep = Nested(200000);
  // Only 40000 characters, yet the 20000 columns by 20001 lines of the expected message would make
  // 400020000 cells, far over the limit of 1048576.
  const std::string csv = std::string(20000, ',') + std::string(20000, '\n');
  // The integers lie just above 4294967296, two to the 32nd: cut to 32 bits, 4294967298 would
  // become 2 and 4294967297 would become 1, both plausible values, so a missing range check would
  // go unnoticed. 1e999 is beyond any double, while 1e20 fits a double but no 64-bit integer, so
  // these two are refused at different stages.
  const Case cases[] = {
      {"preferences", R"({"MusicVolume": 1e999})", "number overflow parsing '1e999'"},
      {"template", R"({"name": "Panel", "position": [9E991, 0]})", "number overflow parsing '9E991'"},
      {"animator", R"({"parameters": [{"name": "speed", "type": "Float", "defaultFloat": 1e382}]})",
       "number overflow parsing '1e382'"},
      {"level file", R"({"timeToCompleteInSeconds": 1e20})",
       "timeToCompleteInSeconds: number out of range: 1e+20"},
      {"level file", R"({"musicTheme": 4294967298})", "musicTheme: number out of range: 4294967298"},
      {"field settings", R"({"tileSets": [{"type": 2.5}]})",
       "tileSets: type: expected a whole number, not 2.5"},
      {"preferences", R"({"Lives": 4294967298})", "number out of range: 4294967298"},
      {"remote configuration", R"({"version": 4294967297})", "number out of range: 4294967297"},
      {"remote configuration", R"({"version": 1.5})", "expected a whole number, not 1.5"},
      {"SDK message", R"({"id": 4294967297})", "an error record's id: number out of range"},
      {"SDK message", R"({"id": 1e999})", "number overflow"},
      {"level file", deep, "nested deeper than 200 levels"},
      {"field settings", deep, "nested deeper than 200 levels"},
      {"preferences", deep, "nested deeper than 200 levels"},
      {"template", R"({"components": [{"type": "Kept", "settings": )" + deep + "}]}",
       "nested deeper than 200 levels"},
      {"animator", deep, "nested deeper than 200 levels"},
      {"remote configuration", deep, "nested deeper than 200 levels"},
      {"bundle", R"({"scenes": [{"name": "A", "objects": )" + deep + "}]}",
       "nested deeper than 200 levels"},
      {"SDK message", deep, "nested deeper than 200 levels"},
      {"CSV", csv, "table.csv: 20000 columns by 20001 lines is more than the 1048576 cells"},
  };
  for (const Case& c : cases) {
    const std::string said = Read(c.reader, c.text);
    // Texts and answers are shortened in the failure output because the nested ones run to
    // hundreds of thousands of characters.
    EXPECT_NE(said.find(c.message), std::string::npos)
        << c.reader << " with " << c.text.substr(0, 80) << "\ngot: " << said.substr(0, 400);
    // The right words are not enough: an exception of the wrong type could carry the same text,
    // and only the prefix tells it apart.
    EXPECT_EQ(said.find("unexpected:"), std::string::npos) << said.substr(0, 400);
  }
}

// Guards against limits that are too strict: 2147483647 is the largest 32-bit signed integer, and
// 150 nested arrays stay under the bound of 200.
TEST_F(OutsideInputTest, WhatIsWithinRangeStillReads) {
  EXPECT_EQ(Read("preferences", R"({"MusicVolume": 0.5, "Lives": 2147483647, "Name": "Ann"})"),
            "");
  EXPECT_EQ(Read("CSV", "a,b\nc,d"), "");
  // A value kept as authored may nest, within the bound.
  EXPECT_EQ(Read("level file", R"({"fieldCellSize": [4, 2, 1], "storyPoints": )" + Nested(150) +
                                   R"(, "layout": [{"cell": [1, 1, 0]}, {"cell": [3, 1, 0]}]})"),
            "");
}

TEST_F(OutsideInputTest, PreferencesThatCannotBeReadAreSetAsideAndTextThatIsNoUtf8IsNotSaved) {
  // A folder where the file belongs cannot be read: set aside as a garbled file is.
  fs::create_directories(dir_ / platform::FilePreferences::kFileName);
  {
    // The inner scope ends this object before a second one opens the same folder, so what is read
    // back comes from the disk.
    platform::FilePreferences prefs(dir_);
    EXPECT_FALSE(prefs.SetAside().empty());
    EXPECT_TRUE(log.Contains("is unreadable"));
    prefs.SetString("Name", "Ann");
    // The bytes FF and FE occur nowhere in UTF-8. In the key below, C3 opens a two-byte character
    // whose second byte is missing, so a bad value and a bad key are both covered.
    prefs.SetString("Broken", std::string("\xff\xfe", 2));
    prefs.SetString(std::string("Key\xc3", 4), "x");
    // Drops the message about the unreadable file, so that the two errors counted below are one
    // for each bad entry.
    log.Clear();
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("\"Broken\" is not UTF-8 text; not saved"));
  }
  // The rest was saved, and reads back.
  platform::FilePreferences again(dir_);
  EXPECT_TRUE(again.SetAside().empty());
  EXPECT_EQ(again.GetString("Name", ""), "Ann");
  // The default comes back, so the refused entry left no trace in the file, not even an empty
  // value.
  EXPECT_EQ(again.GetString("Broken", "none"), "none");
}

}  // namespace
}  // namespace tc
