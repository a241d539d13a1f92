#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/Explorer.h"
#include "platform/present/Screen.h"

namespace tc {
namespace {

using nlohmann::json;

// A menu laid over the game's data: a door to a window with no way out, a door to a window
// that ignores the back key and whose one button opens another window over it, a button bound
// to nothing, a text too long for its box and a greeting written in English.
struct Walked {
  int code = 0;
  std::vector<json> findings;
  json summary;
  std::string err;

  std::vector<std::string> Of(const std::string& kind, const char* field) const {
    std::vector<std::string> out;
    for (const json& f : findings) {
      if (f["finding"] == kind) out.push_back(f.value(field, ""));
    }
    return out;
  }
};

Walked Explore(std::optional<platform::SystemLanguage> language,
               const std::function<void(ExploreOptions&)>& more = {}) {
  platform::Screen::Reset();
  ExploreOptions options;
  options.dataDir = TC_DATA_DIR;
  options.overlayDir = std::string(TC_TESTS_DIR) + "/app/explore_fixture";
  options.language = language;
  options.maxStates = 20;
  options.stepFrames = 300;
  if (more) more(options);
  std::ostringstream out, err;
  Walked w;
  w.code = RunExplore(options, out, err);
  w.err = err.str();
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    const json j = json::parse(line);
    if (j.contains("finding")) {
      w.findings.push_back(j);
    } else {
      w.summary = j;
    }
  }
  return w;
}

TEST(ExplorerTest, FindsEveryPlantedFaultAndNothingElse) {
  struct Case {
    const char* name;
    std::optional<platform::SystemLanguage> language;
    std::vector<std::string> untranslated;
  };
  const Case cases[] = {
      {"English", platform::SystemLanguage::English, {}},
      {"French", platform::SystemLanguage::French, {"Hello"}},
      {"German", platform::SystemLanguage::German, {"Hello"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Walked w = Explore(c.language);
    ASSERT_TRUE(w.summary.is_object()) << w.err;
    EXPECT_EQ(w.code, 1);
    // The menu, the two doors' windows and the window over the second one: all of them tried.
    EXPECT_EQ(w.summary["states"], 4);
    EXPECT_EQ(w.summary["exhausted"], true);
    const std::vector<std::string> deadEnds = w.Of("deadEnd", "state");
    EXPECT_EQ(deadEnds, (std::vector<std::string>{"Application [Info]", "Application [Shop]"}));
    EXPECT_EQ(
        w.Of("deadEnd", "why"),
        (std::vector<std::string>{"no control and not the back key leads anywhere else",
                                  "Shop ignores the back key and no button leads out of it"}));
    EXPECT_EQ(w.Of("silentControl", "control"), (std::vector<std::string>{"Menu/Mute \"Door C\""}));
    EXPECT_EQ(w.Of("layout", "object"), (std::vector<std::string>{"Long"}));
    EXPECT_EQ(w.Of("untranslated", "text"), c.untranslated);
    EXPECT_EQ(w.Of("warning", "line"), std::vector<std::string>{});
    EXPECT_EQ(w.summary["deadEnds"].size(), 2u);
    EXPECT_EQ(w.summary["untranslated"].size(), c.untranslated.size());
  }
  platform::Screen::Reset();
}

TEST(ExplorerTest, TheReportAndThePicturesHoldEveryStateByItsWayThere) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "explore-fixture";
  std::filesystem::remove_all(dir);
  const Walked w = Explore(platform::SystemLanguage::English, [&](ExploreOptions& o) {
    o.report = dir / "report.jsonl";
    o.pictures = dir / "pictures";
  });
  ASSERT_TRUE(w.summary.is_object()) << w.err;
  EXPECT_EQ(w.summary["states"], 4);
  std::vector<std::string> pictures;
  for (const auto& e : std::filesystem::directory_iterator(dir / "pictures")) {
    pictures.push_back(e.path().filename().string());
  }
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, (std::vector<std::string>{"0_start.png", "1_Stuck.png", "2_Sticky.png",
                                                "3_Sticky+More.png"}));
  // The report: each state with its way there, each move, each finding, and the summary.
  std::ifstream in(dir / "report.jsonl");
  std::vector<json> states;
  int findings = 0;
  json last;
  for (std::string line; std::getline(in, line);) {
    last = json::parse(line);
    if (last.contains("key")) states.push_back(last);
    findings += last.contains("finding");
  }
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[3]["key"], "Application [Shop > NoCoins]");
  EXPECT_EQ(states[3]["path"],
            json::array({"Menu/Sticky \"Door B\"", "Windows/Sticky/Panel/More"}));
  EXPECT_EQ(findings, static_cast<int>(w.findings.size()));
  EXPECT_EQ(last["states"], 4);
  EXPECT_TRUE(last.contains("seconds"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tc
