/*
 * Plays short generated levels in a simulated game world and checks what follows their end: which
 * windows open and in what order, whether a key is granted, and whether the game moves on,
 * switches case or waits. Play loads and starts a session, FramesUntil steps the engine until a
 * condition holds, and the recorders gather the events that the assertions then compare. Recorders
 * and the attribution log keep growing during a test, so one that plays several levels has to
 * empty them between levels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/ShellEvents.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/level/LevelWorld.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/services/Attribution.h"
#include "ui/windows/LevelRewardWindows.h"
#include "ui/windows/LevelWindows.h"

namespace tc {
namespace {

using testing::Recorder;

nlohmann::json Row(int count) { return testing::RowLevel(count); }

// After a level: the results window with the key's two flags, the reward box while the level
// offers one, and the way back; a lost level ends in the failed window.
class AfterLevelTest : public testing::GameDataWorld {
 protected:
  void SetUp() override {
    GameDataWorld::SetUp();
    RegisterAppComponents();
    // The attribution log is a singleton that outlives the fixture, so events left by an earlier
    // test would otherwise show up in AttributionNames.
    platform::Attribution::Instance().Reset();
    opened.onEvent = [&](const EvWindowOpened& e) { order.push_back(ToString(e.id)); };
  }
  // Closes each level window as it opens, until `until` has opened and closed.
  bool AnswerWindowsUntil(WindowID until) {
    // Set once the awaited window has been seen open. It lives outside the predicate because that
    // window is closed in the same pass and is no longer open on later ones.
    bool done = false;
    return FramesUntil([&] {
      for (Window* w : platform::FindObjectsOfType<Window>()) {
        if (w->Opened() && !w->Closed()) {
          if (w->id == until) done = true;
          w->Close();
        }
      }
      // Closing does not have to remove a window at once, so the wait goes on until no Window
      // object is left, including one that opened behind the last.
      return done && platform::FindObjectsOfType<Window>().empty();
    }, 2000);
  }
  static std::vector<std::string> AttributionNames() {
    std::vector<std::string> names;
    for (const auto& e : platform::Attribution::Instance().Events()) {
      // Joins the event name with the value of its first parameter, as in
      // "af_levelCompleted:LevelEditor-001". An event without parameters makes at(0) throw.
      names.push_back(e.name + ":" + e.parameters.at(0).second);
    }
    return names;
  }

  void TearDown() override {
    // The session is a fixture member and would otherwise outlive the world that the base class
    // tears down here.
    session.reset();
    GameDataWorld::TearDown();
  }
  void Play(nlohmann::json level, bool autoplay) {
    LevelSession::Options options;
    options.levelData = std::move(level);
    options.skipChoreographies = true;
    options.autoplay = autoplay;
    session = std::make_unique<LevelSession>(std::move(options));
    std::string error;
    // A failed assertion here returns from Play alone; the calling test carries on.
    ASSERT_TRUE(session->Load(error)) << error;
    session->Start();
    engine->StepFixed();
  }
  // Checks the condition before each frame and once more after the loop. A condition that came
  // true must therefore still be true when asked again, and any side effect it has runs that extra
  // time too.
  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) engine->Frame(1.f / 60.f);
    return done();
  }

  std::unique_ptr<LevelSession> session;
  Recorder<EvWindowOpened> opened;
  Recorder<EvAddConsumable> added;
  Recorder<EvRewardForLevelReceived> rewards;
  Recorder<EvSwitchChapter> switched;
  Recorder<EvUpdateLives> livesUpdated;
  Recorder<EvSetupLevel> setups;
  Recorder<EvLevelStarted> started;
  std::vector<std::string> order;
};

TEST_F(AfterLevelTest, AWonLevelShowsItsResultsKeyAndBoxThenGoesOn) {
  struct Case {
    const char* name;
    bool key;
    bool box;
    int thirdStar;  // the third star's score: out of reach gives two stars
    int caseToOpen;
    bool hasKey, needGrantKey;
    std::vector<std::string> windows;
  };
  // A caseToOpen of 255 stands for no case to open. Both key rows expect hasKey, but needGrantKey
  // only with three stars: a third threshold of 1000000 stays out of reach, while 3 is met.
  const std::vector<Case> cases = {
      {"key, two stars", true, false, 1000000, 255, true, false, {"LevelResults"}},
      {"key, three stars", true, false, 3, 255, true, true, {"LevelResults"}},
      {"no key, a box", false, true, 3, 255, false, false, {"LevelResults", "RewardBox"}},
      {"a case to open", false, false, 3, 2, false, false, {"LevelResults"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json level = Row(4);
    level["scoresForStars"] = {1, 2, c.thirdStar};
    level["hasKey"] = c.key;
    if (c.box) level["mysteryBoxRewards"] = {{{"type", 2}, {"count", 50}}};
    level["caseForOpeningOnComplete"] = c.caseToOpen;
    order.clear();
    // A start left over from the previous row would satisfy the wait below before the new level
    // has started.
    started.events.clear();
    added.events.clear();
    rewards.events.clear();
    switched.events.clear();
    setups.events.clear();
    Play(level, false);
    ASSERT_TRUE(FramesUntil(
        [&] { return started.size() > 0 && !ModeOn(Mode::PlayerInputLocked); }, 60));
    // Auto-play for this level only: the next one waits.
    EventManager::Broadcast(EvAutoPlay{});
    ASSERT_TRUE(FramesUntil([&] {
      return platform::FindObjectOfType<LevelResultsWindow>() != nullptr;
    }, 2000));
    const LevelResultsWindowContext context =
        platform::FindObjectOfType<LevelResultsWindow>()->Context();
    EXPECT_EQ(context.id, LevelId(LevelSession::kCase, 0));
    EXPECT_EQ(context.stats.stars, c.thirdStar == 3 ? 3 : 2);
    EXPECT_EQ(context.hasKey, c.hasKey);
    EXPECT_EQ(context.needGrantKey, c.needGrantKey);
    // Other consumables may be recorded as well, so the keys are picked out before they are
    // counted.
    std::vector<EvAddConsumable> keys;
    for (const auto& e : added.events) {
      if (e.type == ConsumableType::Keys) keys.push_back(e);
    }
    EXPECT_EQ(keys.size(), c.needGrantKey ? 1u : 0u) << "the key is added before the window";
    if (c.needGrantKey && !keys.empty()) {
      EXPECT_EQ(keys.back().count, 1);
      EXPECT_EQ(keys.back().localDelta, -1) << "held back until the key has flown";
      EXPECT_EQ(keys.back().info.reason, PlayerDataUpdateReason::LevelComplete);
      EXPECT_EQ(keys.back().info.location, PlayerDataUpdateLocation::LevelResultsScreen);
      ASSERT_EQ(rewards.size(), 1u);
      EXPECT_EQ(rewards.back().type, LevelRewardType::Key);
    } else {
      EXPECT_TRUE(rewards.events.empty());
    }
    ASSERT_TRUE(AnswerWindowsUntil(c.box ? WindowID::RewardBox : WindowID::LevelResults));
    // Half a second for whatever follows the last window: a chapter switch, or the setup of the
    // next level, which makes a second EvSetupLevel.
    Frames(30);
    EXPECT_EQ(order, c.windows);
    if (c.caseToOpen != 255) {
      ASSERT_EQ(switched.size(), 1u);
      EXPECT_EQ(switched.back().caseId, static_cast<CaseId>(c.caseToOpen));
      EXPECT_EQ(switched.back().chapterId, 0);
      EXPECT_EQ(setups.size(), 1u) << "no map, no next level";
    } else {
      EXPECT_TRUE(switched.events.empty());
      EXPECT_EQ(setups.size(), 2u) << "on into the next level";
    }
    EXPECT_EQ(AttributionNames(),
              std::vector<std::string>{"af_levelCompleted:LevelEditor-001"});
    // Without this the next row would find two completion events where it expects one.
    platform::Attribution::Instance().Reset();
    session.reset();
    Frames(2);
  }
}

TEST_F(AfterLevelTest, ALostLevelOpensTheFailedWindowWithTheLivesAndNoResults) {
  Play(Row(6), false);
  ASSERT_TRUE(FramesUntil([&] { return started.size() > 0; }, 60));
  // The loss is announced directly instead of being played out, so the outcome does not depend on
  // the level's moves.
  EventManager::Broadcast(EvStartLevelCompletion{false, LevelFailReason::OutOfMoves});
  ASSERT_TRUE(FramesUntil([&] { return !order.empty(); }, 600));
  EXPECT_EQ(order, std::vector<std::string>{"LevelFailed"});
  EXPECT_EQ(livesUpdated.size(), 1u);
  for (const auto& e : added.events) EXPECT_NE(e.type, ConsumableType::Keys) << "no key";
  EXPECT_EQ(AttributionNames(), std::vector<std::string>{"af_levelFailed:LevelEditor-001"});
  auto* failed = platform::FindObjectOfType<LevelFailedWindow>();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->levelId, LevelId(LevelSession::kCase, 0));
  // A full second passes with the failed window open, and the only setup is still the one from
  // Play.
  Frames(60);
  EXPECT_EQ(setups.size(), 1u) << "the flow waits for the window's answer";

  // The retry: the same level again, with no booster applied twice.
  EventManager::Broadcast(EvCloseAllWindows{});
  EventManager::Broadcast(EvRestartLevel{});
  ASSERT_TRUE(FramesUntil([&] { return setups.size() == 2; }, 600));
  EXPECT_EQ(setups.back().id, LevelId(LevelSession::kCase, 0));
  EXPECT_FALSE(setups.back().useHighlight || setups.back().useTimeBoost ||
               setups.back().useComboBoost);
}

}  // namespace
}  // namespace tc
