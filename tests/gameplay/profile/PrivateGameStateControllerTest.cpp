/*
 * Drives PrivateGameStateController through its whole life: loading a stored text, answering
 * questions over the event bus, and writing changes back. A scripted service records the writes,
 * and a test decides whether each one is confirmed or refused. Changes come in as events and only
 * mark the record; the write follows at an EvFixedUpdate, or on Dispose. So most tests broadcast,
 * call Step, look at native.writes, then answer the last write before stepping again.
 */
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

// One case with 12 levels, so the level indexes 0 to 11 exist for the controller under test.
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
    // The handler reads the member at the time of the question, so a test can change the login
    // state between two steps.
    EventManager::Subscribe<SyncNimbrelLoginStatus>(this, &status, [this](SyncNimbrelLoginStatus& r) {
      r.status = status;
      r.nimbrelSdkInitialized = true;
    });
    EventManager::Subscribe<EvFatalErrorHappened>(
        this, &fatal, [this](const EvFatalErrorHappened& e) { fatal.push_back(e.code); });
    EventManager::Subscribe<EvTrackUserSegment>(
        this, &segments, [this](const EvTrackUserSegment& e) { segments.push_back(e.segmentName); });
    // Keeps the score as announced, which is that of the play just finished and may be lower than
    // the stored best.
    EventManager::Subscribe<EvLevelStatsChanged>(
        this, &changed, [this](const EvLevelStatsChanged& e) { changed.push_back(e.stats.score); });
  }
  void TearDown() override { EventManager::CleanUp(); }

  void Step() { EventManager::Broadcast(EvFixedUpdate{}); }
  // A missing write or a text that is no JSON throws here, so the test fails instead of reading a
  // wrong record.
  nlohmann::json Written(size_t i) const { return nlohmann::json::parse(native.writes.at(i).text); }
  // One finished attempt and one win; the fifth argument is the attempts count, the sixth the wins
  // count and the ninth the failed flag.
  static LevelStats Won(int32_t score, int32_t stars) {
    return LevelStats(score, 0, 0, stars, 1, 1, 0, 0, false, false, 0, 0, 0);
  }

  ScriptedNimbrel native;
  // Declared after native, which it refers to, and therefore destroyed before it.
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
  // The segment is reported during construction, before any step and even while a login is still
  // running.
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
  // The text already carries the flag as cleared. A record stored with it set would look changed
  // again at the next load.
  EXPECT_EQ(j["IsDirty"], false);
  native.Confirm(native.writes[0]);
  Step();
  // Once confirmed, the record counts as clean, so a further step has nothing to send.
  EXPECT_EQ(native.writes.size(), 1u);
}

TEST_F(PrivateGameStateControllerTest, ChangesOfOneStepMakeOneWriteAndARefusedOneIsRetried) {
  PrivateGameStateController controller("whales");
  Step();
  // Getting the first write out of the way leaves a clean record, so the next write can come from
  // the two changes alone.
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
  // The refusal leaves the record waiting, and with no change in between the retry carries the
  // same text.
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
    // Dispose sends the waiting change itself, without a step. The count of 2 after the block
    // shows that the destructor does not send it a second time.
    controller.Dispose();
    ASSERT_EQ(native.writes.size(), 2u);
    EXPECT_EQ(Written(1)["IsInLevel"], true);
    EventManager::Broadcast(EvIsInLevelStateChanged{false});  // nobody listens any more
    native.Confirm(native.writes[1]);
  }
  EXPECT_EQ(native.writes.size(), 2u);
  PrivateGameStateController merged("");
  // The next controller starts from the record written on Dispose, where the flag is true; the
  // later event with false never reached it.
  EXPECT_TRUE(merged.GetPrivateGameState().IsInLevel());
  EventManager::Broadcast(EvRateTheApp{2});
  // With Drop the rating change is thrown away, so a record about to be replaced cannot overwrite
  // its replacement.
  merged.Dispose(PrivateGameStateController::PendingChanges::Drop);
  EXPECT_EQ(native.writes.size(), 2u);
}

TEST_F(PrivateGameStateControllerTest, AnEscapedTextIsDecodedOnceAndAPlainOneLeftAlone) {
  // A valid record whose segment holds an escaped quote: taken as it is.
  native.privateGameState = R"({"SegmentName":"a \"b\"","LastPlayedCaseId":0,"LastCompletedMilestone":"x","IsDirty":false})";
  {
    PrivateGameStateController controller("");
    // Removing backslashes first would turn this into a text with bare quotes inside and spoil a
    // good record. The text has to be tried as it stands before any unescaping.
    EXPECT_EQ(*controller.GetPrivateGameState().SegmentName(), "a \"b\"");
    EXPECT_FALSE(controller.GetPrivateGameState().IsDirty());
  }
  // The whole object escaped once.
  native.privateGameState = R"({\"SegmentName\":\"old\",\"LastPlayedCaseId\":255,\"LastCompletedMilestone\":\"\",\"IsDirty\":false})";
  PrivateGameStateController controller("configured");
  const PrivateGameState& state = controller.GetPrivateGameState();
  EXPECT_EQ(*state.SegmentName(), "old");  // a stored segment is kept
  // 255 loads as TUT, which is written as 4 below.
  EXPECT_EQ(state.LastPlayedCaseId(), CaseId::TUT);
  EXPECT_EQ(*state.LastCompletedMilestone(), "None");
  EXPECT_TRUE(fatal.empty());
  Step();
  // The stored text says IsDirty false, yet the step writes: what loading replaced has to reach
  // the service too.
  ASSERT_EQ(native.writes.size(), 1u);
  EXPECT_EQ(Written(0)["LastPlayedCaseId"], 4);
}

TEST_F(PrivateGameStateControllerTest, AnUnreadableTextIsSetAsideAndDefaultsAnswered) {
  // The fault sits in the first key, with a valid rating of 3 behind it. No part of such a text is
  // taken over, so the rating answered below is 0, not 3.
  const std::string broken = R"({"CaseStats":[{"id":0,"levelStats":"oops"}],"AppRating":3})";
  native.privateGameState = broken;
  PrivateGameStateController controller("seg");
  EXPECT_TRUE(controller.LoadFailed());
  EXPECT_EQ(native.setAside, (std::vector<std::string>{broken}));
  EXPECT_EQ(fatal, (std::vector<ErrorCode>{ErrorCode::ParseGameStateError}));
  EXPECT_TRUE(log.Contains("PrivateGameStateController.UpdateState game state:"));
  EXPECT_TRUE(log.Contains(broken));
  SyncAppRating rating;
  // A value no default would give, so a 0 afterwards shows that the controller really answered.
  rating.appRating = 99;
  EXPECT_EQ(EventManager::SyncBroadcast(rating).appRating, 0);
  SyncLevelStats level;
  level.levelId = {CaseId::RUV, 0};
  EXPECT_TRUE(EventManager::SyncBroadcast(level).isCurrent);
  // What is written now goes beside the kept text, never over it.
  Step();
  ASSERT_EQ(native.writes.size(), 1u);
  EXPECT_EQ(Written(0)["AppRating"], 0);
  // The write of the defaults adds no second entry: the broken text is set aside once, at load.
  EXPECT_EQ(native.setAside, (std::vector<std::string>{broken}));
}

TEST_F(PrivateGameStateControllerTest, LevelStatsAnswerLockedAndCurrent) {
  PrivateGameStateController controller("");
  // Wins levels 0, 1 and 2 with 100, 200 and 300 points. Level 3 is then open and current, level 5
  // is locked because level 4 before it is unfinished, and level 1 is open but no longer current.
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
  // Asking about levels 3 and 5 must not add entries for them.
  EXPECT_EQ(controller.GetPrivateGameState().GetCaseStats(CaseId::RUV).levelStats.size(), 3u);

  // A win is announced with the result of this play; a loss is not announced.
  EventManager::Broadcast(EvUpdateLevelStats{{CaseId::RUV, 0}, Won(50, 1)});
  // The loss carries a higher score on purpose: 900 must neither be announced nor replace the
  // best, which stays 100 after the win with 50 as well.
  LevelStats lost = Won(900, 3);
  lost.levelFailed = true;
  EventManager::Broadcast(EvUpdateLevelStats{{CaseId::RUV, 0}, lost});
  EXPECT_EQ(changed, (std::vector<int32_t>{100, 200, 300, 50}));
  EXPECT_EQ(controller.GetPrivateGameState().GetLevelStats({CaseId::RUV, 0}).score, 100);
}

TEST_F(PrivateGameStateControllerTest, TheRecordIsBroughtInLineWithTheGrantsTheServiceHolds) {
  // What a kill between a grant and the record's write leaves: the grant, without its mark.
  native.privateGameState =
      R"({"ChallengeTrailsEventStats":[{"id":102,"rewardGrantedIndex":3,"startTime":1767225600}],"IsDirty":false})";
  // A level id reads as account, case, level index, attempt and reward; a trail id as account,
  // case, start time and tier, followed by one more number. Ids of another account or without the
  // expected parts are passed over.
  native.transactionIds = {
      "level:u1:0:2:3:key",                           // RUV-003's key, at its third attempt
      "level:u1:0:4:1:box:0", "level:u1:0:4:1:box:1",  // RUV-005's mystery box
      "trail:u1:101:1767225600:1:0",                  // a run's second tier
      "trail:u1:102:1767225600:0:0",                  // a tier the record has passed already
      "facebookConnect:u1:0",
      "level:u2:0:6:1:key",                           // another account's
      "level:u1:0:7:key", "level:u1:0:8:1:life",      // no grant the record marks
      "once:5f3a:4"};
  PrivateGameStateController controller("");
  PrivateGameState& r = controller.GetPrivateGameState();
  // The reward types are bit values, so a level's rewards are tested one by one in a single
  // number.
  const auto received = [&](int32_t index, LevelRewardType type) {
    return r.GetLevelStats({CaseId::RUV, index}).IsRewardReceived(static_cast<int32_t>(type));
  };
  EXPECT_TRUE(received(2, LevelRewardType::Key));
  EXPECT_FALSE(received(2, LevelRewardType::MysteryBox));
  EXPECT_TRUE(received(4, LevelRewardType::MysteryBox));
  EXPECT_FALSE(received(4, LevelRewardType::Key));
  // Level 6 belongs to the other account, the id for 7 lacks its attempt, and a life is no reward
  // the record marks.
  for (int32_t index : {6, 7, 8}) EXPECT_EQ(r.GetLevelStats({CaseId::RUV, index}).rewardReceived, 0) << index;
  const ChallengeTrailsEventStats* run = r.FindChallengeTrailsEventStats(CaseId::CT_CT001, 1767225600);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->startTime, 1767225600);
  // The index counts the tiers granted, so tier 1, counted from 0, gives 2. The record knew no run
  // of this trail, so one was made with the start time from the id.
  EXPECT_EQ(run->rewardGrantedIndex, 2);
  // Tier 0 would give 1, but the index only moves up and stays at 3.
  EXPECT_EQ(r.FindChallengeTrailsEventStats(CaseId::CT_CT002, 1767225600)->rewardGrantedIndex, 3);
  EXPECT_TRUE(r.FacebookRewardRecieved());
  // Brought in line, the record is written at the next step.
  Step();
  ASSERT_EQ(native.writes.size(), 1u);
  // A key is 8 and a box is 2. The two box ids of level 4 set the same bit, so they give 2, not 4.
  EXPECT_EQ(Written(0)["CaseStats"][0]["levelStats"][2]["rewardReceived"], 8);
  EXPECT_EQ(Written(0)["CaseStats"][0]["levelStats"][4]["rewardReceived"], 2);
}

TEST_F(PrivateGameStateControllerTest, ARefusedRecordIsTriedAgainThenToldAndKeptForTheNextStart) {
  std::vector<std::string> told;
  EventManager::Subscribe<EvProgressNotSaved>(this, &told,
                                              [&](const EvProgressNotSaved& e) { told.push_back(e.message); });
  // Asks for two write numbers: the one that holds the present state and the last one stored. The
  // state is safe with the service once stored has reached holding.
  const auto writes = [] {
    SyncRecordWrites r;
    return EventManager::SyncBroadcast(r);
  };
  const std::string full = "cannot write /p/service.db: database or disk is full";
  std::string stored;
  {
    PrivateGameStateController controller("");
    Step();
    native.Confirm(native.writes.at(0));
    stored = native.writes[0].text;
    EXPECT_GE(writes().stored, writes().holding);
    EventManager::Broadcast(EvRateTheApp{4});
    const uint64_t holdingRating = writes().holding;
    EXPECT_LT(writes().stored, holdingRating);
    constexpr int kTries = PrivateGameStateController::kWriteTries;
    // Each step makes one try, and the first write is already in the list, so try i brings the
    // size to i + 1. The message comes once all kWriteTries tries have been refused.
    for (int i = 1; i <= kTries; ++i) {
      Step();
      ASSERT_EQ(native.writes.size(), static_cast<size_t>(i + 1));
      native.Refuse(native.writes.back(), "StorageError", full);
    }
    EXPECT_EQ(told, std::vector<std::string>{full});
    EXPECT_LT(writes().stored, holdingRating);
    // Later tries come slower; the player is told once.
    for (int i = 0; i < PrivateGameStateController::kStepsBetweenLaterTries; ++i) Step();
    EXPECT_EQ(native.writes.size(), static_cast<size_t>(kTries + 1));
    Step();
    ASSERT_EQ(native.writes.size(), static_cast<size_t>(kTries + 2));
    native.Refuse(native.writes.back(), "StorageError", full);
    EXPECT_EQ(told.size(), 1u);
    // This text dates from before the rating, so a rating of 4 in the next controller can only
    // come from the refused record kept between the two.
    native.privateGameState = stored;  // the service holds what it stored last
  }
  // After a restart (the Error window's retry) the game goes on from what was refused.
  {
    PrivateGameStateController next("");
    EXPECT_EQ(next.GetPrivateGameState().AppRating(), 4);
    Step();
    // Takes the newest write by position from the end, so the check does not depend on how many
    // were made before it.
    const size_t last = native.writes.size() - 1;
    EXPECT_EQ(nlohmann::json::parse(native.writes[last].text)["AppRating"], 4);
    native.Confirm(native.writes[last]);
    EXPECT_GE(writes().stored, writes().holding);
    native.privateGameState = stored;  // as if the service had lost it: nothing is kept now
  }
  PrivateGameStateController third("");
  // The confirmation released the kept text. Without that, an old refused record would keep coming
  // back over what the service holds.
  EXPECT_EQ(third.GetPrivateGameState().AppRating(), 0);
}

TEST_F(PrivateGameStateControllerTest, ChaptersOfTrailsAreNotRemembered) {
  PrivateGameStateController controller("");
  EventManager::Broadcast(EvChapterInitialized{CaseId::RUV, 1});
  EventManager::Broadcast(EvChapterInitialized{CaseId::CT_CT001, 0});
  SyncLastLoadedStoryScene r;
  EventManager::SyncBroadcast(r);
  // The later trail chapter is passed over, so the answer is still the RUV one.
  EXPECT_EQ(r.caseId, CaseId::RUV);
  EXPECT_EQ(r.chapterId, 1);
  EventManager::Broadcast(EvTCTTimerStarted{500});
  EventManager::Broadcast(EvTCTTimerUpdate{600});
  SyncTCTTimerSavedTime t;
  // Only the start of the timer is saved here; the update to 600 leaves the 500 in place.
  EXPECT_EQ(EventManager::SyncBroadcast(t).timeLeft, 500);
  EventManager::Broadcast(EvSaveTimeOfLifeGift{"friend", 77});
  SyncLastTimestampOfLifeGift gift;
  gift.userid = "friend";
  EXPECT_EQ(EventManager::SyncBroadcast(gift).timeStamp, 77);
  gift.userid = "stranger";
  // A user with no saved gift gets 0, so the asker needs no separate check for a missing entry.
  EXPECT_EQ(EventManager::SyncBroadcast(gift).timeStamp, 0);
}

}  // namespace
}  // namespace tc
