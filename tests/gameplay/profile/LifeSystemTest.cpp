/*
 * Checks how LifeSystem turns a saved timer end, a saved unlimited flag and a life balance into
 * lives and a countdown, at start and while the game runs. The fixture plays the other side of the
 * event bus: it answers the system's questions from plain members and applies its add, spend and
 * timer events to those same members. A test fills the members through Start, which builds the
 * system last, then moves the clock or broadcasts events and compares both sides. Times are
 * milliseconds, with kUtcMs as the fixture's now.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gameplay/field/FieldEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/LifeSystem.h"
#include "gameplay/profile/ProfileEvents.h"
#include "runtime/ClockWorld.h"

namespace tc {
namespace {

constexpr int64_t kP = 300'000;
constexpr int64_t kMin = 60'000;
constexpr int64_t kDay = 86'400'000;

// The service's balances and the saved record, as far as lives need them.
class LifeWorld : public testing::ClockWorld {
 protected:
  void SetUp() override {
    ClockWorld::SetUp();
    EventManager::Subscribe<SyncConsumable>(this, &counts, [this](SyncConsumable& r) {
      r.count = counts[r.type];
      r.localDetla = deltas[r.type];
    });
    EventManager::Subscribe<EvAddConsumable>(this, &adds, [this](const EvAddConsumable& e) {
      counts[e.type] += e.count;
      adds.push_back(ToString(e.type) + "+" + std::to_string(e.count) + " " + e.info.Reason() +
                     ", " + e.info.Location());
      EventManager::Broadcast(EvConsumableChanged{e.info.Reason()});
    });
    EventManager::Subscribe<EvSpendConsumable>(this, &spends, [this](const EvSpendConsumable& e) {
      // A balance that is too small drops the request whole: no callback, no entry in spends, no
      // change event. Otherwise the callback runs before the balance falls, so code inside it that
      // asks for the count still gets the old one.
      if (counts[e.type] < e.count) return;
      if (e.onSpendConsumable) e.onSpendConsumable();
      counts[e.type] -= e.count;
      deltas[e.type] += e.localDelta;
      spends.push_back(ToString(e.type) + "-" + std::to_string(e.count) + " " + e.info.Reason() +
                       ", " + e.info.Location());
      EventManager::Broadcast(EvConsumableChanged{e.info.Reason()});
    });
    EventManager::Subscribe<EvUpdateLocalDelta>(this, &deltas, [this](const EvUpdateLocalDelta& e) {
      deltas[e.type] += e.localDelta;
    });
    EventManager::Subscribe<SyncLifeTimerSavedTime>(
        this, &savedEnd, [this](SyncLifeTimerSavedTime& r) { r.savedTime = savedEnd; });
    EventManager::Subscribe<SyncUnlimitedLivesSavedState>(
        this, &savedUnlimited,
        [this](SyncUnlimitedLivesSavedState& r) { r.enabled = savedUnlimited; });
    EventManager::Subscribe<SyncIsInLevelSavedState>(
        this, &savedInLevel, [this](SyncIsInLevelSavedState& r) { r.isInLevel = savedInLevel; });
    // Stands for the saved record: a started timer overwrites the saved flag and stores its end as
    // an absolute time. After Start nothing else touches savedUnlimited, so a flag found cleared
    // means the system announced a timer with it off.
    EventManager::Subscribe<EvLifeTimerStarted>(this, &started, [this](const EvLifeTimerStarted& e) {
      started.push_back(e);
      savedUnlimited = e.unlimitedLives;
      savedEnd = Now(TimerType::RealLogic) + e.estimatedTime;
    });
    EventManager::Subscribe<SyncCurrentLevel>(this, &kP, [](SyncCurrentLevel&) {});
  }
  void TearDown() override {
    // The system has to go first, while what ClockWorld set up is still there.
    lives.reset();
    ClockWorld::TearDown();
  }
  void Start(int32_t held, int64_t endFromNow, bool unlimited = false, bool inLevel = false,
             int32_t period = 300) {
    // The members are filled before emplace because the system reads them while it is constructed,
    // and the tests check the outcome right after. A negative endFromNow is a timer that ran out
    // in the past.
    counts[ConsumableType::Life] = held;
    savedEnd = kUtcMs + endFromNow;
    savedUnlimited = unlimited;
    savedInLevel = inLevel;
    GameConfig config;
    config.lifeGenerationPeriodInSeconds = period;
    lives.emplace(config);
  }
  void Buy(ConsumableType type, int32_t count) {
    // Raises the balance without going through the add handler, so purchases leave no entry in
    // adds; the system learns of them from the change event.
    counts[type] += count;
    EventManager::Broadcast(EvConsumableChanged{"IAP"});
  }
  int64_t RefillTime() {
    SyncRefillLifesTime r;
    return EventManager::SyncBroadcast(r).timeLeft;
  }

  std::map<ConsumableType, int32_t> counts;
  std::map<ConsumableType, int32_t> deltas;
  std::vector<std::string> adds, spends;
  std::vector<EvLifeTimerStarted> started;
  int64_t savedEnd = 0;
  bool savedUnlimited = false;
  bool savedInLevel = false;
  std::optional<LifeSystem> lives;
};

TEST_F(LifeWorld, StartUpTurnsTheSavedEndIntoLivesAndACountdown) {
  struct Case {
    const char* name;
    int32_t held;
    int64_t end;
    bool unlimited, inLevel;
    int32_t livesAfter;
    int64_t timeLeft;  // 0: no timer
    bool unlimitedAfter;
  };
  // The end itself brings one life and each whole period since then another, up to 5. For "2.5
  // periods" the end lies 750'000 ms back: one life plus two makes 1 + 3 = 4, and half a period,
  // 150'000 ms, is left to run. 30 days are 2'592'000'000 ms, more than a signed 32-bit number
  // holds, so these rows also need 64-bit arithmetic.
  const Case cases[] = {
      {"ahead", 3, 100'000, false, false, 3, 100'000, false},
      {"just passed", 3, -10'000, false, false, 4, kP - 10'000, false},
      {"full", 5, -10'000, false, false, 5, 0, false},
      {"killed in a level", 4, 100'000, false, true, 3, 100'000, false},
      {"unlimited ahead", 2, 20 * kMin, true, false, 2, 20 * kMin, true},
      {"unlimited passed", 5, -10'000, true, false, 5, 0, false},
      {"2.5 periods", 1, -kP * 5 / 2, false, false, 4, kP / 2, false},
      {"30 days", 1, -30 * kDay, true, false, 5, 0, false},
      {"40 days", 1, -40 * kDay, true, false, 5, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    started.clear();
    adds.clear();
    spends.clear();
    lives.reset();
    Start(c.held, c.end, c.unlimited, c.inLevel);
    EXPECT_EQ(lives->CurrentLivesCount(), c.livesAfter);
    EXPECT_EQ(counts[ConsumableType::Life], c.livesAfter);
    EXPECT_EQ(lives->TimeLeft(), c.timeLeft);
    EXPECT_EQ(lives->HasTimer(), c.timeLeft > 0);
    EXPECT_EQ(lives->UnlimitedLives(), c.unlimitedAfter);
    EXPECT_EQ(savedUnlimited, c.unlimitedAfter) << "the saved flag follows";
    // The fixture leaves savedInLevel set, so for the row killed in a level this asks that the
    // system itself has left the level after charging the life.
    EXPECT_FALSE(savedInLevel && lives->IsInLevel());
    if (c.inLevel) {
      ASSERT_EQ(spends.size(), 1u);
      // rfind from position 0 matches at the very start or not at all, which makes it a prefix
      // test.
      EXPECT_EQ(spends[0].rfind("Life-1 Level Failed, Failed Screen", 0), 0u);
    }
    if (c.livesAfter > c.held) {
      // Several lives earned while away arrive as one add, so 30 days give a single "Life+4".
      ASSERT_EQ(adds.size(), 1u);
      EXPECT_EQ(adds[0], "Life+" + std::to_string(c.livesAfter - c.held) +
                             " Event Reward, Life Timer");
    }
    if (c.timeLeft > 0 && !c.unlimited) {
      ASSERT_FALSE(started.empty());
      EXPECT_EQ(started.back().estimatedTime, c.timeLeft);
    }
  }
}

TEST_F(LifeWorld, FullLivesAtStartSendNothing) {
  Start(5, -10'000);
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(adds.empty());
}

TEST_F(LifeWorld, LivesComeBackWhileTheGameRuns) {
  Start(4, 100'000);
  device->AdvanceMs(100'000);
  // Moving the device clock alone changes no lives; the steps let the system notice that the end
  // has passed.
  Step(20);
  EXPECT_EQ(lives->CurrentLivesCount(), 5);
  EXPECT_FALSE(lives->HasTimer());
}

TEST_F(LifeWorld, UnlimitedMinutesExtendARunningPeriodAndFillLives) {
  Start(2, 15 * kMin, true);
  Buy(ConsumableType::UnlimitedLivesInMinutes, 60);
  EXPECT_TRUE(lives->UnlimitedLives());
  // The 60 bought minutes go on top of the 15 still running. The system spends the whole minutes
  // balance at once, hence the 0 below.
  EXPECT_EQ(lives->TimeLeft(), 75 * kMin);
  EXPECT_EQ(counts[ConsumableType::UnlimitedLivesInMinutes], 0);
  EXPECT_EQ(counts[ConsumableType::Life], 5);
  EXPECT_TRUE(started.back().unlimitedLives);
  EXPECT_EQ(started.back().estimatedTime, 75 * kMin);
}

TEST_F(LifeWorld, UnlimitedMinutesDuringRegenerationRunFromNow) {
  Start(2, 100'000);
  Buy(ConsumableType::UnlimitedLivesInMinutes, 60);
  // The 100 seconds left until the next life are dropped, not added to the hour.
  EXPECT_EQ(lives->TimeLeft(), 60 * kMin);
  // Far past the old 32-bit overflow of minutes in milliseconds.
  Buy(ConsumableType::UnlimitedLivesInMinutes, 40'000);
  EXPECT_EQ(lives->TimeLeft(), 60 * kMin + 40'000 * kMin);
}

TEST_F(LifeWorld, ALossAtFullLivesStartsAFullPeriodAndIsHiddenUntilReleased) {
  Start(5, -10'000);
  EXPECT_EQ(RefillTime(), 0) << "full and outside a level: no answer";
  EventManager::Broadcast(EvLevelStarted{});
  // Inside a level a full player gets the whole period as an answer, since a loss would start it
  // from the beginning.
  EXPECT_EQ(RefillTime(), kP);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].estimatedTime, kP);
  EventManager::Broadcast(EvCompleteLevel{true});
  EXPECT_EQ(counts[ConsumableType::Life], 4);
  // The balance is already 4, but the delta of 1 makes up for the missing life until EvUpdateLives
  // takes it back. The second EvUpdateLives must find nothing to take, or the delta would end at
  // -1.
  EXPECT_EQ(deltas[ConsumableType::Life], 1);
  EXPECT_EQ(lives->TimeLeft(), kP);
  EXPECT_EQ(savedEnd, kUtcMs + kP);
  EXPECT_FALSE(lives->IsInLevel());
  EventManager::Broadcast(EvUpdateLives{});
  EventManager::Broadcast(EvUpdateLives{});
  EXPECT_EQ(deltas[ConsumableType::Life], 0);
}

TEST_F(LifeWorld, APeriodOfZeroIsRefused) {
  Start(3, -10'000, false, false, 0);
  // A configured period of 0 gives way to 300'000 ms, and the catch-up then runs as in the "just
  // passed" row: 290'000 ms left.
  EXPECT_EQ(lives->PeriodMs(), kP);
  EXPECT_EQ(lives->TimeLeft(), kP - 10'000);
}

}  // namespace
}  // namespace tc
