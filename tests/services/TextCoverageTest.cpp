#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Texts = std::map<std::string, std::string>;

const fs::path kData = TC_DATA_DIR;
const fs::path kSource = fs::path(TC_DATA_DIR) / ".." / "src";
const std::vector<std::string> kLocales = {"en_US", "fr_FR", "de_DE"};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Texts LocaleTexts(const std::string& locale) {
  Texts texts;
  const json file = json::parse(Read(kData / "texts" / (locale + ".json")));
  for (const auto& [key, value] : file.items()) {
    texts[key] = value.get<std::string>();
  }
  return texts;
}

std::string Relative(const fs::path& path) {
  return fs::relative(path, kData).generic_string();
}

// Every JSON file of the game's data but the texts themselves, by its path under data/.
const std::map<std::string, json>& DataFiles() {
  static std::map<std::string, json> files;
  if (!files.empty()) return files;
  for (const auto& entry : fs::recursive_directory_iterator(kData)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    const std::string name = Relative(entry.path());
    if (name.rfind("texts/", 0) == 0) continue;
    json j = json::parse(Read(entry.path()), nullptr, false);
    if (!j.is_discarded()) files[name] = std::move(j);
  }
  return files;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A text field of an object; empty when it is missing or no text.
std::string Str(const json& j, const char* field) {
  const auto it = j.find(field);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "ui/window/Title" is looked up as "ui_window_Title".
std::string KeyOf(std::string key) {
  std::replace(key.begin(), key.end(), '/', '_');
  return key;
}

const std::regex kPlaceholder(R"(\{\d+(:[^}]*)?\}|%\{[A-Za-z0-9_]+\})");
// Two letters in a row: a word a player reads (a number, "✕" or "+{0}" is none).
const std::regex kWord(R"([A-Za-z\xC0-\xFF]{2})");
// Two such words: a sentence.
const std::regex kSentence(R"([A-Za-z]{2,}\s+[A-Za-z]{2,})");

bool HasWord(const std::string& text) {
  return std::regex_search(std::regex_replace(text, kPlaceholder, ""), kWord);
}

std::vector<std::string> Placeholders(const std::string& text) {
  std::vector<std::string> found;
  for (std::sregex_iterator m(text.begin(), text.end(), kPlaceholder), end; m != end; ++m) {
    found.push_back(m->str());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// What a locale's texts break against the English ones: a key missing on either side, or
// placeholders that differ.
std::vector<std::string> LocaleProblems(const Texts& english, const Texts& other, const std::string& name) {
  std::vector<std::string> problems;
  for (const auto& [key, text] : english) {
    const auto it = other.find(key);
    if (it == other.end()) {
      problems.push_back(name + " lacks " + key);
    } else if (Placeholders(it->second) != Placeholders(text)) {
      problems.push_back(name + " " + key + ": placeholders differ from \"" + text + "\"");
    }
  }
  for (const auto& [key, text] : other) {
    if (!english.count(key)) problems.push_back(name + " has " + key + ", which en_US lacks");
  }
  return problems;
}

// --- The texts of the data ---

// Fields of the data whose value is a text key (an empty value names none).
const std::set<std::string> kKeyFields = {
    "textId", "textTitle", "textDesc", "tooltipLocked", "tooltipNotAvailable", "nameTextId",
    "myNameTextId", "giftTextKey", "requestTextKey", "friendTextKey", "levelGoal", "levelScoreGoal",
    "heroName", "rewardDesc", "eventNameTitle", "unlockDesc", "progressBarLocationTooltip",
    "starsInfoDesc1", "starsInfoDesc2", "mailTopic", "levelsLoadingLabel", "locationLoadingLabel",
    "words", "title", "description", "desc"};
// Fields that hold a key only in some files.
const std::map<std::string, std::string> kKeyFieldsOfFile = {
    {"name", "config/leaderboard_settings.json"},  // the fake players' names
};
// Data that is not the game's to translate: the vendors' stand-ins keep their own screens and
// records (the social network's people, the service's catalogue, the store's sheet).
bool VendorData(const std::string& file) {
  return StartsWith(file, "services/") || StartsWith(file, "service/");
}

// The text components of an object that put a key of the player's language on its text.
bool Keyed(const json& components) {
  for (const json& c : components) {
    const std::string type = Str(c, "type");
    if (type == "LocalizedText" || type == "LocalizedTextEmbedded") return true;
    if (type == "FormattedText" && c.contains("settings") && !Str(c["settings"], "key").empty()) {
      return true;
    }
  }
  return false;
}

// Objects whose texts no player of the game reads in another language: the developer's tools
// and the vendors' own screens, which the vendors draw in the device's language.
const std::vector<std::pair<std::string, std::string>> kPlainTextPlaces = {
    {"scenes/Application.json", "/Diagnostics"},        // console and frame counter
    {"templates/windows/CheatsWindow.json", ""},         // debug builds only
    {"templates/diagnostics/", ""},                      // the console's lines
    {"templates/social/", ""},                           // the social network's dialog
    {"templates/store/", ""},                            // the store's purchase sheet
    {"templates/ads/", ""},                              // the ad network's page
    {"templates/services/AchievementsOverlay.json", ""},  // the game services' overlay
    {"templates/services/AchievementNotice.json", ""},
    {"templates/services/AccountChooser.json", ""},
    {"templates/services/ServiceScreen.json", ""},       // the publishing service's screens
};
bool PlainTextPlace(const std::string& file, const std::string& path) {
  for (const auto& [f, p] : kPlainTextPlaces) {
    if (StartsWith(file, f) && StartsWith(path, p)) return true;
  }
  return false;
}
// The game's name is the same in every language.
const std::set<std::string> kNames = {"tilecase"};

// Events bound straight to a text, with what they carry: never a word of a language but one
// already looked up.
const std::map<std::pair<std::string, std::string>, std::string> kRawTextEvents = {
    {{"AdPowerupWindow", "shopButtonText"}, "looked up"},
    {{"AdPowerupWindow", "text"}, "looked up"},
    {{"BundleIapShopElement", "price"}, "the store's price"},
    {{"BundleIapShopElement", "stickerLabel"}, "the service's promotion label"},
    {{"BundlesShopElement", "price"}, "a number"},
    {{"BundlesShopElement", "stickerLabel"}, "the service's promotion label"},
    {{"BuyPowerUpWindow", "bundleItem1Count"}, "a number"},
    {{"BuyPowerUpWindow", "bundlePriceForBaseCurrency"}, "a number"},
    {{"BuyPowerUpWindow", "bundlePriceFoxAuxCurrency"}, "a number"},
    {{"ChallengeTrailsChest", "updateCounter"}, "a number"},
    {{"ChapterPin", "updateChaterIndex"}, "a number"},
    {{"CheatsWindow", "applicationLoadingTime"}, "a number"},
    {{"CheatsWindow", "timeScale"}, "a number"},
    {{"CheatsWindow", "updateUserId"}, "an id"},
    {{"CollectBossLetters", "updateWord"}, "looked up"},
    {{"ComboView", "comboMultiplierChanged"}, "a number"},
    {{"HintHudToggle", "stateChanged"}, "looked up"},
    {{"InAppShopElement", "baseCount"}, "a number"},
    {{"InAppShopElement", "inAppPrice"}, "the store's price"},
    {{"InAppShopElement", "newCount"}, "a number"},
    {{"InAppShopElement", "stickerLabel"}, "a percentage"},
    {{"InfoMessageWindow", "updateMessage"}, "looked up by the opener"},
    {{"InfoMessageWindow", "updateTitle"}, "looked up by the opener"},
    {{"LeaderBoardElement", "updateName"}, "a friend's name, or looked up"},
    {{"LeaderBoardElement", "updatePlace"}, "a number"},
    {{"LeaderBoardElement", "updateScore"}, "a number"},
    {{"LevelPin", "levelIndexUpdated"}, "a number"},
    {{"LevelResultsWindow", "levelScore"}, "a number"},
    {{"LevelTimerView", "timerText"}, "a time"},
    {{"LifeBarView", "onTimer"}, "a time"},
    {{"LiveMaxUpShopElement", "price"}, "a number or the store's price"},
    {{"LiveMaxUpShopElement", "stickerLabel"}, "the service's promotion label"},
    {{"LivesShopElement", "price"}, "a number"},
    {{"LivesShopElement", "stickerLabel"}, "the service's promotion label"},
    {{"LoadingView", "updateCustomProgressText"}, "looked up"},
    {{"NotEnoughKeysWindow", "updatePrice"}, "a number"},
    {{"OutOfTimeWindow", "coinsPrice"}, "a number"},
    {{"SelectCaseElement", "starsProgress"}, "numbers"},
    {{"SpecialOfferIcon", "updateTimer"}, "a time"},
    {{"SpecialOfferRewardSlot", "updateCount"}, "a number"},
    {{"SpecialOfferWindow", "inAppPrice"}, "the store's price"},
    {{"SpecialOfferWindow", "updateTimer"}, "a time"},
    {{"StarsCounter", "starsProgressInCase"}, "numbers"},
    {{"TileSetsShopElement", "tileSetPrice"}, "a number"},
};
bool RawTextSetter(const std::string& component, const std::string& method) {
  return (component == "Text" && method == "SetText") || (component == "TextMesh" && method == "SetText") ||
         (component == "TextTemplate" && method == "SetTextValue") ||
         (component == "FormattedText" && method == "UpdateText");
}

// What the data shows or names: the keys it looks up and the literals it would put on screen.
struct DataTexts {
  std::map<std::string, std::string> keys;  // key -> where
  std::vector<std::string> literals;         // texts reaching the screen without a key
  std::vector<std::string> notKeys;          // a key field holding something else

  void Read(const std::string& file, const json& root) {
    Walk(file, root, "", "");
  }

 private:
  void Walk(const std::string& file, const json& j, const std::string& path, const std::string& field) {
    if (j.is_object()) {
      const bool object = j.contains("components") && j["components"].is_array();
      const std::string here = object || j.contains("name") ? path + "/" + Str(j, "name") : path;
      if (object) Components(file, j, here);
      for (const auto& [k, v] : j.items()) Walk(file, v, here, k);
    } else if (j.is_array()) {
      for (const auto& v : j) Walk(file, v, path, field);
    } else if (j.is_string()) {
      Value(file, j.get<std::string>(), path, field);
    }
  }
  void Value(const std::string& file, const std::string& value, const std::string& path, const std::string& field) {
    if (VendorData(file) || value.empty()) return;
    const auto scoped = kKeyFieldsOfFile.find(field);
    if (kKeyFields.count(field) || (scoped != kKeyFieldsOfFile.end() && scoped->second == file)) {
      if (std::regex_search(value, kSentence)) {
        notKeys.push_back(file + " " + path + " " + field + ": \"" + value + "\" is no text key");
      } else {
        keys.emplace(KeyOf(value), file + " " + field);
      }
    }
  }
  void Components(const std::string& file, const json& object, const std::string& path) {
    const json& components = object["components"];
    const bool keyed = Keyed(components);
    const bool plain = PlainTextPlace(file, path);
    for (const json& c : components) {
      const std::string type = Str(c, "type");
      const json settings = c.value("settings", json::object());
      if ((type == "LocalizedText" || type == "FormattedText") && !Str(settings, "key").empty()) {
        keys.emplace(KeyOf(settings["key"].get<std::string>()), file + " " + path);
      }
      if (settings.contains("localesDescs")) {
        for (const json& d : settings["localesDescs"]) keys.emplace(Str(d, "textId"), file);
      }
      if (type == "LocalizedTextEmbedded") {
        std::set<std::string> languages;
        for (const json& t : settings.value("translations", json::array())) languages.insert(Str(t, "language"));
        for (const char* language : {"English", "French", "German"}) {
          if (!languages.count(language)) literals.push_back(file + " " + path + ": no " + language + " translation");
        }
      }
      if (plain) continue;
      const std::string literal = Str(settings, "text");
      if ((type == "Text" || type == "TextMesh") && HasWord(literal) && !keyed && !kNames.count(literal)) {
        literals.push_back(file + " " + path + ": \"" + literal + "\" has no key");
      }
      if (type == "FormattedText" && Str(settings, "key").empty() && HasWord(Str(settings, "format"))) {
        literals.push_back(file + " " + path + ": the format \"" + settings["format"].get<std::string>() +
                           "\" has no key");
      }
      for (const auto& [event, bindings] : settings.items()) {
        if (!bindings.is_array()) continue;
        for (const json& b : bindings) {
          if (!b.is_object() || !RawTextSetter(Str(b, "component"), Str(b, "method"))) continue;
          if (!kRawTextEvents.count({type, event})) {
            literals.push_back(file + " " + path + ": " + type + "." + event + " writes straight into a text: bind a key to LocalizedText.UpdateKey, or name here what it carries");
          }
        }
      }
    }
    // The settings of the locales name their languages too.
    if (object.contains("localesDescs")) {
      for (const json& d : object["localesDescs"]) keys.emplace(Str(d, "textId"), file);
    }
  }
};

// --- The texts of the code ---

// The string literals of a source, comments left out.
std::vector<std::string> Literals(const std::string& source) {
  std::vector<std::string> found;
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
      i = source.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else if (c == '\'') {
      // A character: '"' is no string.
      while (++i < source.size() && source[i] != '\'') {
        if (source[i] == '\\') ++i;
      }
    } else if (c == 'R' && source.compare(i, 3, "R\"(") == 0) {
      const size_t end = source.find(")\"", i + 3);
      if (end == std::string::npos) break;
      i = end + 1;
    } else if (c == '"') {
      std::string literal;
      while (++i < source.size() && source[i] != '"') {
        if (source[i] == '\\' && i + 1 < source.size()) literal += source[i++];
        literal += source[i];
      }
      found.push_back(literal);
    }
  }
  return found;
}

// Key-shaped names of the code that are no text: an attribution event.
const std::set<std::string> kCodeNamesNotTexts = {"level_completed"};

std::map<std::string, std::string> CodeKeys(const std::set<std::string>& families) {
  std::map<std::string, std::string> keys;
  const std::regex keyShape("[a-z][a-z0-9]*(_[A-Za-z0-9]+)+");
  // A key with slashes is found where it is looked up.
  const std::regex lookup(
      R"re((?:Text|ShopText|GetLocalization|StandInText)\(\s*"([a-z][A-Za-z0-9_/]*)")re");
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string source = Read(entry.path());
    const std::string where = fs::relative(entry.path(), kSource).generic_string();
    for (const std::string& literal : Literals(source)) {
      if (!std::regex_match(literal, keyShape) || kCodeNamesNotTexts.count(literal)) continue;
      if (families.count(literal.substr(0, literal.find('_')))) keys.emplace(literal, where);
    }
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("(\"") == std::string::npos) continue;
      for (std::sregex_iterator m(line.begin(), line.end(), lookup), end; m != end; ++m) {
        keys.emplace(KeyOf((*m)[1]), where);
      }
    }
  }
  return keys;
}

// Where the bracket opened just before `from` closes, one past it.
size_t PastClosingBracket(const std::string& text, size_t from) {
  size_t i = from;
  for (int depth = 1; i < text.size() && depth > 0; ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')') --depth;
  }
  return i;
}

// The code's own writes into texts: a call that sets a text or raises a text event, with a
// literal of words that no look-up wraps.
std::vector<std::string> CodeLiteralsOnScreen() {
  std::vector<std::string> found;
  const std::regex lookupCall(R"((Text|GetLocalization|ShopText|StandInText)\s*\()");
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string where = fs::relative(entry.path(), kSource).generic_string();
    // The vendors' stand-ins and the developer's tools write their own texts.
    if (entry.path().extension() != ".cpp" || StartsWith(where, "platform/") ||
        where == "ui/windows/CheatsWindow.cpp" || StartsWith(where, "runtime/Console") ||
        StartsWith(where, "runtime/Diagnostics") || StartsWith(where, "runtime/FPS")) {
      continue;
    }
    const std::string source = Read(entry.path());
    for (size_t at = source.find('(', 1); at != std::string::npos; at = source.find('(', at + 1)) {
      const size_t name = source.find_last_not_of(" ", at - 1);
      if (name == std::string::npos) continue;
      const auto calls = [&](const char* callee) {
        const size_t n = std::strlen(callee);
        return name + 1 >= n && source.compare(name + 1 - n, n, callee) == 0;
      };
      if (!calls("SetText") && !calls("SetTextValue") && !calls("Invoke")) continue;
      // The call's arguments, to its closing bracket.
      std::string args = source.substr(at + 1, PastClosingBracket(source, at + 1) - at - 1);
      // What a look-up is given (its key and its fallback) is no literal on screen.
      std::smatch l;
      while (std::regex_search(args, l, lookupCall)) {
        const size_t j = PastClosingBracket(args, static_cast<size_t>(l.position() + l.length()));
        args.erase(static_cast<size_t>(l.position()), j - static_cast<size_t>(l.position()));
      }
      for (const std::string& literal : Literals(args)) {
        if (HasWord(literal)) found.push_back(where + ": \"" + literal + "\" reaches a text without a key");
      }
    }
  }
  return found;
}

// --- The checks ---

// The checks themselves find what they are for, on small texts.
TEST(TextCoverageTest, TheChecksFindAMissingKeyAPlaceholderAndALiteral) {
  const Texts english = {{"a", "Level {0}"}, {"b", "Hello %{name}"}, {"c", "Bye"}};
  EXPECT_EQ(LocaleProblems(english, {{"a", "Niveau {0}"}, {"b", "Salut %{name}"}, {"c", "Salut"}}, "fr"),
            std::vector<std::string>{});
  EXPECT_EQ(LocaleProblems(english, {{"a", "Niveau"}, {"b", "Salut %{nom}"}, {"d", "x"}}, "fr"),
            (std::vector<std::string>{"fr a: placeholders differ from \"Level {0}\"",
                                      "fr b: placeholders differ from \"Hello %{name}\"", "fr lacks c",
                                      "fr has d, which en_US lacks"}));
  // "{0:D2}" is another placeholder than "{0}".
  EXPECT_FALSE(LocaleProblems({{"t", "{0:D2}h"}}, {{"t", "{0}h"}}, "de").empty());

  DataTexts data;
  data.Read("templates/windows/X.json", json::parse(R"({"name": "X", "components": [
      {"type": "Win", "settings": {"say": [{"target": "A", "component": "Text", "method": "SetText"}]}}],
    "children": [
      {"name": "A", "components": [{"type": "Text", "settings": {"text": "Hello there"}}]},
      {"name": "B", "components": [{"type": "Text", "settings": {"text": "Hello"}},
                                   {"type": "LocalizedText", "settings": {"key": "ui/hello"}}]},
      {"name": "C", "components": [{"type": "Text", "settings": {"text": "✕ 12/30"}}]},
      {"name": "D", "components": [{"type": "FormattedText", "settings": {"format": "Score {0}"}}]}],
    "textId": "Your game could not be read."})"));
  EXPECT_EQ(data.literals,
            (std::vector<std::string>{
                "templates/windows/X.json /X: Win.say writes straight into a text: bind a key to "
                "LocalizedText.UpdateKey, or name here what it carries",
                "templates/windows/X.json /X/A: \"Hello there\" has no key",
                "templates/windows/X.json /X/D: the format \"Score {0}\" has no key"}));
  EXPECT_EQ(data.keys.count("ui_hello"), 1u);
  EXPECT_EQ(data.notKeys.size(), 1u) << "a sentence where a key belongs";

  EXPECT_EQ(Literals("a(\"x\"); // \"y\"\n/* \"z\" */ b('\"', R\"(\"w\")\", \"v\\\"u\");"),
            (std::vector<std::string>{"x", "v\\\"u"}));
}

TEST(TextCoverageTest, EveryLocaleHoldsTheEnglishKeysWithTheirPlaceholders) {
  const Texts english = LocaleTexts("en_US");
  ASSERT_GT(english.size(), 300u);
  for (const std::string& locale : kLocales) {
    EXPECT_EQ(LocaleProblems(english, LocaleTexts(locale), locale), std::vector<std::string>{});
  }
}

// A French or German text that reads as the English one is a copy, unless the word is the same
// in that language.
TEST(TextCoverageTest, FrenchAndGermanAreTranslationsNotCopies) {
  const std::set<std::pair<std::string, std::string>> sameWord = {
      {"fr_FR", "ui_language_english"}, {"fr_FR", "ui_language_french"}, {"fr_FR", "ui_language_german"},
      {"de_DE", "ui_language_english"}, {"de_DE", "ui_language_french"}, {"de_DE", "ui_language_german"},
      {"fr_FR", "ui_hud_score"},                 // SCORE
      {"fr_FR", "ui_window_LevelResults_Score"}, // Score
      {"fr_FR", "ui_hud_combo"},                 // COMBO
      {"fr_FR", "ui_tileset_TileSet03_title"},   // Jade
      {"de_DE", "ui_tileset_TileSet03_title"},
      {"de_DE", "ui_tileset_TileSetChristmas_title"},  // Winter
      {"de_DE", "ui_window_PreLevel_Title"},     // Level
      {"de_DE", "ui_window_Level_Title"},
      {"de_DE", "ui_map_room_pier"},             // Pier
      {"de_DE", "ui_main_menu_cheats"},          // Cheats
      {"de_DE", "leaderboard_fake_sergeant"},    // Sergeant Moss
  };
  const Texts english = LocaleTexts("en_US");
  for (const std::string& locale : {std::string("fr_FR"), std::string("de_DE")}) {
    for (const auto& [key, text] : LocaleTexts(locale)) {
      const auto en = english.find(key);
      if (en == english.end() || en->second != text) continue;
      // Only words of three letters and more: "OK", "h" and "{0}" read alike everywhere.
      if (!std::regex_search(std::regex_replace(text, kPlaceholder, ""), std::regex("[A-Za-z]{3}"))) continue;
      EXPECT_TRUE(sameWord.count({locale, key})) << locale << " " << key << " is the English \"" << text << "\"";
    }
  }
}

TEST(TextCoverageTest, EveryKeyTheDataAndTheCodeLookUpIsInEveryLocale) {
  DataTexts data;
  for (const auto& [file, j] : DataFiles()) data.Read(file, j);
  EXPECT_EQ(data.notKeys, std::vector<std::string>{});
  const Texts english = LocaleTexts("en_US");
  std::set<std::string> families;
  for (const auto& [key, text] : english) families.insert(key.substr(0, key.find('_')));
  const std::map<std::string, std::string> code = CodeKeys(families);
  EXPECT_GT(code.size(), 30u);
  EXPECT_GT(data.keys.size(), 200u);
  // The timers' unit texts are looked up by name.
  for (const char* key : {"common_time_weeks", "common_time_days", "common_time_hours", "common_time_minutes",
                          "common_time_seconds", "ui_window_ad_powerup_text", "RUV_PHRASE_LANTERN"}) {
    EXPECT_TRUE(code.count(key) || data.keys.count(key)) << key << " is looked up but not found as used";
  }
  for (const std::string& locale : kLocales) {
    const Texts texts = LocaleTexts(locale);
    for (const std::map<std::string, std::string>* keys : {&std::as_const(data.keys), &code}) {
      for (const auto& [key, where] : *keys) {
        EXPECT_TRUE(texts.count(key)) << locale << " lacks " << key << " (" << where << ")";
      }
    }
  }
}

TEST(TextCoverageTest, NoLiteralReachesATextWithoutAKey) {
  DataTexts data;
  for (const auto& [file, j] : DataFiles()) data.Read(file, j);
  EXPECT_EQ(data.literals, std::vector<std::string>{});
  EXPECT_EQ(CodeLiteralsOnScreen(), std::vector<std::string>{});
}

// The data's other fields hold names, ids and paths, not sentences a player reads.
TEST(TextCoverageTest, NoDataTableHoldsASentenceOutsideTheTexts) {
  // Fields that name objects of a template (a path may hold a blank); "name" names objects and
  // people.
  const std::set<std::string> paths = {"descriptionContainer"};
  std::vector<std::string> found;
  std::function<void(const std::string&, const json&, const std::string&)> walk =
      [&](const std::string& file, const json& j, const std::string& field) {
        if (j.is_object()) {
          for (const auto& [k, v] : j.items()) walk(file, v, k);
        } else if (j.is_array()) {
          for (const auto& v : j) walk(file, v, field);
        } else if (j.is_string() && std::regex_search(j.get<std::string>(), kSentence)) {
          // Texts of text components, formats and comments are checked or read elsewhere.
          if (field == "text" || field == "format" || field == "//" || field == "translation" || field == "name" ||
              paths.count(field)) {
            return;
          }
          if (kKeyFields.count(field)) return;  // no key: said by the key check
          found.push_back(file + " " + field + ": \"" + j.get<std::string>() + "\"");
        }
      };
  for (const auto& [file, j] : DataFiles()) {
    if (!VendorData(file)) walk(file, j, "");
  }
  EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
}  // namespace tc
