#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/TrailCommand.h"
#include "events/EventManager.h"
#include "platform/engine/Preferences.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

// The timed trail runs from 2028-01-01 for a month: four listed levels on one budget.
constexpr int64_t kInTheTimedTrailMs = 1'830'686'400'000;  // 2028-01-05T12:00:00Z

// A player past the training levels that open the trails.
void PlayTheTrainingLevels(const fs::path& profile) {
  const std::string command = std::string(TC_TILECASE) + " --headless --play 3 --seed 1 --profile '" +
                              profile.string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<nlohmann::json> RunTimedTrail(const fs::path& profile, int play) {
  EventManager::CleanUp();
  TrailOptions options;
  options.dataDir = TC_DATA_DIR;
  options.profileDir = profile;
  options.serverTimeMs = kInTheTimedTrailMs;
  options.play = play;
  options.seed = 3;
  ::testing::internal::CaptureStdout();
  const int code = RunTrail(options);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0) << out;
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.front() == '{') lines.push_back(nlohmann::json::parse(l));
  }
  EventManager::CleanUp();
  return lines;
}

// A player enters the timed trail from the story map's panel, confirms its start pop-up once,
// and wins its four listed levels over two sittings: the top bar's budget goes down level by
// level, the pop-up stays away the second time, and the tier opens with the last listed level,
// not before.
TEST(TimedTrailFlowTest, FromTheStartPopupToTheTierOnOneBudget) {
  const fs::path profile = fs::path(::testing::TempDir()) / "timed-trail-flow";
  fs::remove_all(profile);
  fs::create_directories(profile);
  PlayTheTrainingLevels(profile);

  std::vector<nlohmann::json> levels;
  std::vector<nlohmann::json> states;
  for (const int play : {1, 3}) {
    SCOPED_TRACE(play);
    const std::vector<nlohmann::json> lines = RunTimedTrail(profile, play);
    ASSERT_EQ(lines.size(), static_cast<size_t>(play) + 1);
    for (int i = 0; i < play; ++i) levels.push_back(lines[i]);
    states.push_back(lines.back());
  }
  EXPECT_EQ(states[0]["startPopupTaps"], 1) << "the first entry shows the pop-up";
  EXPECT_EQ(states[1]["startPopupTaps"], 0) << "once confirmed it is never shown again";

  ASSERT_EQ(levels.size(), 4u);
  std::set<std::string> budgets;
  for (size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(levels[i].dump());
    EXPECT_EQ(levels[i]["level"], "TCT-CT001-00" + std::to_string(i + 1));
    EXPECT_EQ(levels[i]["result"], "won");
    EXPECT_EQ(levels[i]["tierReached"], i + 1 == levels.size()) << "the tier opens with the last level only";
    ASSERT_TRUE(levels[i]["budget"].is_string()) << "the top bar shows the budget before each level";
    budgets.insert(levels[i]["budget"].get<std::string>());
  }
  EXPECT_EQ(budgets.size(), levels.size()) << "each level starts with less of the budget";
  EXPECT_EQ(states[0]["state"], "running");
  EXPECT_EQ(states[0]["granted"], nlohmann::json::array());
  // Once its tier is granted the trail no longer counts as running for this player.
  EXPECT_EQ(states[1]["state"], "none");
  EXPECT_FALSE(states[1]["granted"].empty());
  fs::remove_all(profile);
}

}  // namespace
}  // namespace tc
