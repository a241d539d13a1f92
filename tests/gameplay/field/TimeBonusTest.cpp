/*
 * Checks how the time left in a level is turned into score once EvActivateTimeBonus is broadcast.
 * Start builds a small played level, with or without a Hud that answers for the timer display and
 * the star bar. Each test then broadcasts a time limit and the time already used, moves time on in
 * small steps, and compares the recorded credits and time changes with the steps expected. Start
 * has to come first, since it creates the handler and the recorders that the other helpers read.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "PlayWorld.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/TimeBonusHandler.h"

namespace tc {
namespace {

using testing::Heard;

// The level timer display and the star bar, as the level's interface answers for them.
struct Hud {
  void OnSyncLevelTimer(SyncLevelTimer& request) { request.view = timer; }
  void OnSyncHead(SyncStarProgressBarHeadPosition& request) {
    request.headPosition = platform::Vector3{3.f, 8.f, 0.f};
  }
  platform::Transform* timer = nullptr;
};

class TimeBonusTest : public testing::PlayWorld {
 protected:
  // With false, Hud is not subscribed, so the fixture answers neither request.
  void Start(bool withHud) {
    MakeField();
    bonus = &AddHandler<TimeBonusHandler>();
    Play(MakeLevel({4, 2, 1}, testing::CellsFromDrawing({{"####", "####"}})));
    Advance(1000);
    // The recorders are created after the first 1000 ms of play, so nothing broadcast while the
    // level opens gets into the counts or the time sequence.
    credits.emplace();
    completions.emplace();
    times.emplace();
    if (!withHud) return;
    hud.timer = &platform::GameObject::Create("Timer")->GetTransform();
    hud.timer->SetPosition({-3.f, 8.f, 0.f});
    EventManager::Subscribe<&Hud::OnSyncLevelTimer>(&hud);
    EventManager::Subscribe<&Hud::OnSyncHead>(&hud);
  }
  std::vector<int64_t> Credited() const {
    std::vector<int64_t> out;
    for (const auto& ev : credits->events) out.push_back(ev.creditedTime);
    return out;
  }
  // Runs the bonus out; returns how long it took.
  int64_t RunOut(int64_t limit = 5000) {
    int64_t spent = 0;
    // Stops on any completion recorded so far, not on a new one: after one bonus has ended, a
    // further call returns 0 without moving time. A bonus that does not end gives up at the limit.
    while (completions->Count() == 0 && spent < limit) {
      Advance(10);
      spent += 10;
    }
    return spent;
  }

  Hud hud;
  TimeBonusHandler* bonus = nullptr;
  std::optional<Heard<EvAddScoreForTimeBonus>> credits;
  std::optional<Heard<EvTimeBonusComplete>> completions;
  std::optional<Heard<EvLevelTimeChanged>> times;
};

TEST_F(TimeBonusTest, TheTimeLeftFliesToTheStarBarInStepsOfThirtySeconds) {
  Start(true);
  // 120000 - 58500 leaves 61500, which is two full steps of 30000 and a rest of 1500.
  EventManager::Broadcast(EvActivateTimeBonus{120000, 58500, 1.5f});
  RunOut();
  ASSERT_EQ(completions->Count(), 1u);
  EXPECT_EQ(Credited(), (std::vector<int64_t>{30000, 30000, 1500}));
  for (const auto& ev : credits->events) {
    EXPECT_EQ(ev.levelTimeLimit, 120000);
    EXPECT_FLOAT_EQ(ev.levelTimeBonusCoef, 1.5f);
  }
  ASSERT_FALSE(times->events.empty());
  EXPECT_EQ(times->events.back().timeLeft, 0) << "the display runs down to zero";
  // Neighbours may be equal, but the time shown must not climb.
  for (size_t i = 1; i < times->events.size(); ++i)
    EXPECT_LE(times->events[i].timeLeft, times->events[i - 1].timeLeft);
}

TEST_F(TimeBonusTest, WithoutATimerDisplayTheTimeIsCreditedAtOnceAndTheBonusEnds) {
  Start(false);
  EventManager::Broadcast(EvActivateTimeBonus{120000, 58500, 1.f});
  const int64_t took = RunOut();
  ASSERT_EQ(completions->Count(), 1u);
  EXPECT_EQ(Credited(), (std::vector<int64_t>{30000, 30000, 1500}));
  EXPECT_LE(took, 3 * 300) << "only the steps themselves take time";
}

TEST_F(TimeBonusTest, ATapOnTheNoticeDoublesTheCreditOfTheStepsThatFollow) {
  Start(true);
  EventManager::Broadcast(EvActivateTimeBonus{100000, 10000, 1.f});
  // 100000 - 10000 leaves 90000, so the display reads 60000 once the first 30000 is counted off.
  const auto firstStepDone = [&] {
    for (const auto& ev : times->events) {
      if (ev.timeLeft == 60000) return true;
    }
    return false;
  };
  while (!firstStepDone()) Advance(10);
  EventManager::Broadcast(EvSpeedUpBonusEffect{});
  RunOut();
  const auto credited = Credited();
  // Doubling makes a step larger but not the total: 30000 + 60000 is still the 90000 that was
  // left.
  EXPECT_EQ(std::accumulate(credited.begin(), credited.end(), int64_t{0}), 90000);
  EXPECT_EQ(credited.front(), 30000);
  EXPECT_EQ(credited.back(), 60000) << "the step already running when tapped is doubled too";
}

TEST_F(TimeBonusTest, LessThanOneStepLeftIsOneStepAndNoTimeLeftEndsAtOnce) {
  Start(false);
  EventManager::Broadcast(EvActivateTimeBonus{60000, 48000, 1.f});
  RunOut();
  EXPECT_EQ(Credited(), std::vector<int64_t>{12000});

  // 60000 - 60000 leaves nothing, so the completion has to come inside Broadcast, with no time
  // moved on. No credit is sent either, and the count stays at 1.
  EventManager::Broadcast(EvActivateTimeBonus{60000, 60000, 1.f});
  EXPECT_EQ(completions->Count(), 2u) << "nothing to count, nothing to wait for";
  EXPECT_EQ(credits->Count(), 1u);
}

}  // namespace
}  // namespace tc
