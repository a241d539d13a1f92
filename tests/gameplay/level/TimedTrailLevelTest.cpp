/*
 * Plays real level sessions to check how a timed trail's remaining time limits a level and is
 * written back to the run. The fixture answers the requests for the trail's state and the run's
 * statistics from its own fields, so a test sets those fields first and then calls Play. Recorders
 * collect the level events and the writes sent back; the recorded writes do not alter the
 * fixture's run, which each case sets by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "LevelWorld.h"
#include "gameplay/level/LevelController.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/DeviceClock.h"

namespace tc {
namespace {

using testing::Recorder;

// A timed-trail level in the game scene, with the trail's run answered by the test. The
// device clock is years past every shipped event, so the scene's own trail has none.
class TimedTrailLevelTest : public testing::GameDataWorld {
 protected:
  void SetUp() override {
    GameDataWorld::SetUp();
    event.id = CaseId::TCT_CT001;
    event.startTimeInSeconds = 2'000'000'000;
    event.isTimedChallengeTrail = true;
    event.timeChallengeTrailTime = 60;
    run.id = event.id;
    run.startTime = event.startTimeInSeconds;
    run.gameplayTimeLeft = 3;
    EventManager::Subscribe<SyncChallengeTrailState>(this, &keys[0], [this](SyncChallengeTrailState& r) {
      r.hasActiveEvent = true;
      r.desc = &event;
      r.timeLeftInMS = eventLeftMs;
    });
    EventManager::Subscribe<SyncChallengeTrailsStats>(this, &keys[1], [this](SyncChallengeTrailsStats& r) {
      // Id and start time must both match, so a request for another run gets no statistics from
      // here.
      if (r.id == run.id && r.startTime == run.startTime) r.stats = &run;
    });
  }
  void TearDown() override {
    // The session must go while the world it plays in still exists, so it is destroyed before the
    // base teardown.
    session.reset();
    GameDataWorld::TearDown();
  }
  // The seconds are the level's own limit; 7 differs from every trail time used here, so the tests
  // can tell which one was applied. A failed load leaves only this helper, not the calling test.
  void Play(const std::string& name, int seconds = 7) {
    LevelSession::Options options;
    options.levelData = testing::RowLevel(4, seconds);
    options.levelName = name;
    options.skipChoreographies = true;
    session = std::make_unique<LevelSession>(std::move(options));
    std::string error;
    ASSERT_TRUE(session->Load(error)) << error;
    session->Start();
    engine->StepFixed();
  }
  // The limit keeps a level that never finishes from hanging the test: 2000 frames of 1/60 s are
  // about 33 s of play.
  bool FramesUntil(const std::function<bool()>& done, int limit = 2000) {
    for (int i = 0; i < limit && !done(); ++i) engine->Frame(1.f / 60.f);
    return done();
  }

  platform::ScopedManualDeviceClock device{4'102'444'800'000};  // 2100
  ChallengeTrailsEventDesc event;
  ChallengeTrailsEventStats run;
  int64_t eventLeftMs = 10'500;
  std::unique_ptr<LevelSession> session;
  Recorder<EvLevelStarted> started;
  Recorder<EvLevelCompleted> completed;
  Recorder<EvUpdateChallengeTrailsStatsTime> timeWrites;
  Recorder<EvUpdateChallengeTrailsStats> runWrites;
  // Only the addresses matter: each subscription has its own key, so one can be removed without
  // the other.
  char keys[2] = {};
};

TEST_F(TimedTrailLevelTest, ALevelStartsWithTheRunsTimeAndWritesBackWhatItLeaves) {
  Play("TCT_Budget");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started.back().timeToCompleteInSeconds, 3);
  Frames(60);
  EventManager::Broadcast(EvRefillTimer{RefillTimerReason::Purchase, 0});
  ASSERT_FALSE(timeWrites.events.empty());
  const auto& written = timeWrites.back().stats;
  EXPECT_EQ(written.id, CaseId::TCT_CT001);
  EXPECT_EQ(written.startTimeInSeconds, 2'000'000'000);
  // The run began with 3 s, so after the frames played 1 or 2 whole seconds must be left.
  EXPECT_GE(written.gameplayTimeLeft, 1);
  EXPECT_LE(written.gameplayTimeLeft, 2);
}

// With 10,500 ms left in the event, 10 whole seconds are less than the budget of 60, so the run
// restarts with 10. With 3,600,000 ms left, 3600 s exceed the budget and it gets 60.
TEST_F(TimedTrailLevelTest, RunningOutRestartsTheRunWithTheSmallerOfTheEventsTimeAndTheBudget) {
  struct Case {
    int64_t eventLeftMs;
    int32_t budget;
    int32_t restartedWith;
  };
  for (const Case& c : {Case{10'500, 60, 10}, Case{3'600'000, 60, 60}}) {
    // The old session ends before the recorders are cleared, so anything it sends while closing is
    // not counted for the next case.
    session.reset();
    runWrites.events.clear();
    completed.events.clear();
    timeWrites.events.clear();
    eventLeftMs = c.eventLeftMs;
    event.timeChallengeTrailTime = c.budget;
    run.gameplayTimeLeft = 1;
    run.rewardGrantedIndex = 0;
    // Set beforehand so that the false expected in the restart's write is a real change.
    run.wasRead = true;
    Play("TCT_Budget");
    ASSERT_TRUE(FramesUntil([&] { return completed.size() > 0; })) << c.eventLeftMs;
    EXPECT_EQ(completed.back().failReason, LevelFailReason::OutOfTime);
    ASSERT_FALSE(timeWrites.events.empty());
    EXPECT_EQ(timeWrites.events.front().stats.gameplayTimeLeft, 0) << "the time ran out";
    ASSERT_EQ(runWrites.size(), 1u);
    EXPECT_TRUE(runWrites.back().needResetLevelStats);
    EXPECT_EQ(runWrites.back().stats.gameplayTimeLeft, c.restartedWith) << c.eventLeftMs;
    EXPECT_FALSE(runWrites.back().stats.wasRead);
  }
}

TEST_F(TimedTrailLevelTest, WithoutARunALevelHasTwoSecondsAndOtherLevelsTheirOwn) {
  // With nobody answering for the trail, a trail level falls back to 2 s, not to the 7 s in its
  // data.
  EventManager::Unsubscribe<SyncChallengeTrailState>(this, &keys[0]);
  Play("TCT_Alone");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started.back().timeToCompleteInSeconds, 2);
  session.reset();
  EventManager::Subscribe<SyncChallengeTrailState>(this, &keys[0], [this](SyncChallengeTrailState& r) {
    r.desc = &event;
  });
  Play("Plain");
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started.back().timeToCompleteInSeconds, 7);  // the level's own
  EXPECT_TRUE(timeWrites.events.empty());
}

}  // namespace
}  // namespace tc
