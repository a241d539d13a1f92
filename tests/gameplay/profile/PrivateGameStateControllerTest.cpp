#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/PrivateGameStateController.h"
#include "platform/engine/Log.h"
#include "platform/sdk/ScriptedNimbrel.h"
#include "runtime/Ticks.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"
#include "ui/ErrorCode.h"

namespace tc {
namespace {

using platform::ScriptedNimbrel;
using platform::ScopedNative;

GameConfig TwoCases() {
  GameConfig config;
  CaseDesc ruv;
  ruv.id = CaseId::RUV;
  ruv.levelsCount = 12;
  config.cases.push_back(ruv);
  return config;
}

class PrivateGameStateControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    EventManager::Subscribe<SyncNimbrelLoginStatus>(this, &status, [this](SyncNimbrelLoginStatus& r) {
      r.status = status;
      r.nimbrelSdkInitialized = true;
    });
    EventManager::Subscribe<EvFatalErrorHappened>(
        this, &fatal, [this](const EvFatalErrorHappened& e) { fatal.push_back(e.code); });
    EventManager::Subscribe<EvTrackUserSegment>(
        this, &segments, [this](const EvTrackUserSegment& e) { segments.push_back(e.segmentName); });
    EventManager::Subscribe<EvLevelStatsChanged>(
        this, &changed, [this](const EvLevelStatsChanged& e) { changed.push_back(e.stats.score); });
  }
  void TearDown() override { EventManager::CleanUp(); }

  void Step() { EventManager::Broadcast(EvFixedUpdate{}); }
  nlohmann::json Written(size_t i) const { return nlohmann::json::parse(native.writes.at(i).text); }
  static LevelStats Won(int32_t score, int32_t stars) {
    return LevelStats(score, 0, 0, stars, 1, 1, 0, 0, false, false, 0, 0, 0);
  }

  ScriptedNimbrel native;
  ScopedNative scoped{native};
  ScopedGameConfig config{TwoCases()};
  NimbrelLoginStatus status = NimbrelLoginStatus::Guest;
  std::vector<ErrorCode> fatal;
  std::vector<std::string> segments;
  std::vector<int32_t> changed;
  platform::LogCapture log;
};

TEST_F(PrivateGameStateControllerTest, ANewPlayerIsWrittenOnceTheServiceIsReady) {
  status = NimbrelLoginStatus::Requesting;
  PrivateGameStateController controller("");
  EXPECT_EQ(segments, (std::vector<std::string>{"None"}));
  Step();
  Step();
  EXPECT_TRUE(native.writes.empty());  // a login flow runs: the change waits
  status = NimbrelLoginStatus::Guest;
  Step();
  ASSERT_EQ(native.writes.size(), 1u);
  const auto j = Written(0);
  EXPECT_EQ(j["SegmentName"], "None");
  EXPECT_EQ(j["LastPlayedCaseId"], 4);
  EXPECT_EQ(j["CurrentTileSetType"], 9);
  EXPECT_TRUE(j["LastCompletedMilestone"].is_null());
  EXPECT_EQ(j["IsDirty"], false);
  native.Confirm(native.writes[0]);
  Step();
  EXPECT_EQ(native.writes.size(), 1u);
}

TEST_F(PrivateGameStateControllerTest, ChangesOfOneStepMakeOneWriteAndARefusedOneIsRetried) {
  PrivateGameStateController controller("whales");
  Step();
  native.Confirm(native.writes.at(0));
  EventManager::Broadcast(EvUpdateLevelStats{{CaseId::RUV, 0}, Won(800, 2)});
  EventManager::Broadcast(EvRateTheApp{4});
  Step();
  ASSERT_EQ(native.writes.size(), 2u);
  EXPECT_EQ(Written(1)["AppRating"], 4);
  EXPECT_EQ(Written(1)["CaseStats"][0]["levelStats"][0]["score"], 800);

  native.Refuse(native.writes[1]);
  Step();
  ASSERT_EQ(native.writes.size(), 3u);
  EXPECT_EQ(native.writes[2].text, native.writes[1].text);
  native.Confirm(native.writes[2]);
  Step();
  Step();
  EXPECT_EQ(native.writes.size(), 3u);
  // An equal value changes nothing, so writes nothing.
  EventManager::Broadcast(EvRateTheApp{4});
  Step();
  EXPECT_EQ(native.writes.size(), 3u);
}

TEST_F(PrivateGameStateControllerTest, ChangesNotYetWrittenAreWrittenOnDisposeUnlessReplaced) {
  {
    PrivateGameStateController controller("");
    Step();
    native.Confirm(native.writes.at(0));
    EventManager::Broadcast(EvIsInLevelStateChanged{true});
    controller.Dispose();
    ASSERT_EQ(native.writes.size(), 2u);
    EXPECT_EQ(Written(1)["IsInLevel"], true);
    EventManager::Broadcast(EvIsInLevelStateChanged{false});  // nobody listens any more
    native.Confirm(native.writes[1]);
  }
  EXPECT_EQ(native.writes.size(), 2u);
  PrivateGameStateController merged("");
  EXPECT_TRUE(merged.GetPrivateGameState().IsInLevel());
  EventManager::Broadcast(EvRateTheApp{2});
  merged.Dispose(PrivateGameStateController::PendingChanges::Drop);
  EXPECT_EQ(native.writes.size(), 2u);
}

TEST_F(PrivateGameStateControllerTest, AnEscapedTextIsDecodedOnceAndAPlainOneLeftAlone) {
  // A valid record whose segment holds an escaped quote: taken as it is.
  native.privateGameState = R"({"SegmentName":"a \"b\"","LastPlayedCaseId":0,"LastCompletedMilestone":"x","IsDirty":false})";
  {
    PrivateGameStateController controller("");
    EXPECT_EQ(*controller.GetPrivateGameState().SegmentName(), "a \"b\"");
    EXPECT_FALSE(controller.GetPrivateGameState().IsDirty());
  }
  // The whole object escaped once.
  native.privateGameState = R"({\"SegmentName\":\"old\",\"LastPlayedCaseId\":255,\"LastCompletedMilestone\":\"\",\"IsDirty\":false})";
  PrivateGameStateController controller("configured");
  const PrivateGameState& state = controller.GetPrivateGameState();
  EXPECT_EQ(*state.SegmentName(), "old");  // a stored segment is kept
  EXPECT_EQ(state.LastPlayedCaseId(), CaseId::TUT);
  EXPECT_EQ(*state.LastCompletedMilestone(), "None");
  EXPECT_TRUE(fatal.empty());
  Step();
  ASSERT_EQ(native.writes.size(), 1u);
  EXPECT_EQ(Written(0)["LastPlayedCaseId"], 4);
}

TEST_F(PrivateGameStateControllerTest, AnUnreadableTextIsSetAsideAndDefaultsAnswered) {
  const std::string broken = R"({"CaseStats":[{"id":0,"levelStats":"oops"}],"AppRating":3})";
  native.privateGameState = broken;
  PrivateGameStateController controller("seg");
  EXPECT_TRUE(controller.LoadFailed());
  EXPECT_EQ(native.setAside, (std::vector<std::string>{broken}));
  EXPECT_EQ(fatal, (std::vector<ErrorCode>{ErrorCode::ParseGameStateError}));
  EXPECT_TRUE(log.Contains("PrivateGameStateController.UpdateState game state:"));
  EXPECT_TRUE(log.Contains(broken));
  SyncAppRating rating;
  rating.appRating = 99;
  EXPECT_EQ(EventManager::SyncBroadcast(rating).appRating, 0);
  SyncLevelStats level;
  level.levelId = {CaseId::RUV, 0};
  EXPECT_TRUE(EventManager::SyncBroadcast(level).isCurrent);
  // What is written now goes beside the kept text, never over it.
  Step();
  ASSERT_EQ(native.writes.size(), 1u);
  EXPECT_EQ(Written(0)["AppRating"], 0);
  EXPECT_EQ(native.setAside, (std::vector<std::string>{broken}));
}

TEST_F(PrivateGameStateControllerTest, LevelStatsAnswerLockedAndCurrent) {
  PrivateGameStateController controller("");
  for (int i = 0; i < 3; ++i) {
    EventManager::Broadcast(EvUpdateLevelStats{{CaseId::RUV, i}, Won(100 * (i + 1), 1)});
  }
  struct Case {
    int32_t index;
    bool locked;
    bool isCurrent;
  };
  for (const Case& c : {Case{3, false, true}, Case{5, true, false}, Case{1, false, false}}) {
    SyncLevelStats r;
    r.levelId = {CaseId::RUV, c.index};
    EventManager::SyncBroadcast(r);
    EXPECT_EQ(r.locked, c.locked) << c.index;
    EXPECT_EQ(r.isCurrent, c.isCurrent) << c.index;
  }
  // The unlock cheat opens every level.
  EventManager::Subscribe<SyncCheatState>(this, &segments, [](SyncCheatState& r) {
    r.active = r.id == CheatId::UnlockLevels;
  });
  SyncLevelStats r;
  r.levelId = {CaseId::RUV, 5};
  EXPECT_FALSE(EventManager::SyncBroadcast(r).locked);
  EXPECT_EQ(controller.GetPrivateGameState().GetCaseStats(CaseId::RUV).levelStats.size(), 3u);

  // A win is announced with the result of this play; a loss is not announced.
  EventManager::Broadcast(EvUpdateLevelStats{{CaseId::RUV, 0}, Won(50, 1)});
  LevelStats lost = Won(900, 3);
  lost.levelFailed = true;
  EventManager::Broadcast(EvUpdateLevelStats{{CaseId::RUV, 0}, lost});
  EXPECT_EQ(changed, (std::vector<int32_t>{100, 200, 300, 50}));
  EXPECT_EQ(controller.GetPrivateGameState().GetLevelStats({CaseId::RUV, 0}).score, 100);
}

TEST_F(PrivateGameStateControllerTest, ChaptersOfTrailsAreNotRemembered) {
  PrivateGameStateController controller("");
  EventManager::Broadcast(EvChapterInitialized{CaseId::RUV, 1});
  EventManager::Broadcast(EvChapterInitialized{CaseId::CT_CT001, 0});
  SyncLastLoadedStoryScene r;
  EventManager::SyncBroadcast(r);
  EXPECT_EQ(r.caseId, CaseId::RUV);
  EXPECT_EQ(r.chapterId, 1);
  EventManager::Broadcast(EvTCTTimerStarted{500});
  EventManager::Broadcast(EvTCTTimerUpdate{600});
  SyncTCTTimerSavedTime t;
  EXPECT_EQ(EventManager::SyncBroadcast(t).timeLeft, 500);
  EventManager::Broadcast(EvSaveTimeOfLifeGift{"friend", 77});
  SyncLastTimestampOfLifeGift gift;
  gift.userid = "friend";
  EXPECT_EQ(EventManager::SyncBroadcast(gift).timeStamp, 77);
  gift.userid = "stranger";
  EXPECT_EQ(EventManager::SyncBroadcast(gift).timeStamp, 0);
}

}  // namespace
}  // namespace tc
