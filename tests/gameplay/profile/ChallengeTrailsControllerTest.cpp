/*
 * Runs the trail controller against a fake server clock and the real saved record, and checks
 * which event is current, what is granted and what survives a restart. Launch turns a list of
 * events into the active config and builds a fresh controller on a record that lives for the whole
 * test, so a second Launch acts as the next start of the game. Stars writes level results over the
 * bus, Advance moves time, and bus queries and recorded grant events show the outcome.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ChallengeTrailsController.h"
#include "gameplay/profile/PrivateGameStateController.h"
#include "gameplay/profile/ProfileComponents.h"
#include "platform/engine/Log.h"
#include "platform/sdk/ScriptedNimbrel.h"
#include "runtime/ClockWorld.h"
#include "services/NimbrelSdkServices.h"

namespace tc {
namespace {

using platform::ScopedNative;
using platform::ScriptedNimbrel;

constexpr int64_t kT0 = 1'800'000'000;  // seconds of the server clock at the start of a test
constexpr CaseId kPlain = CaseId::CT_CT001;
constexpr CaseId kOther = CaseId::CT_CT002;
constexpr CaseId kTimed = CaseId::TCT_CT001;

ChallengeTrailsRewardDesc Tier(int32_t stars, int32_t coins) {
  ChallengeTrailsRewardDesc t;
  t.stars = stars;
  t.rewards = {ItemUnit(ConsumableType::Coins, coins)};
  return t;
}

ChallengeTrailsEventDesc Event(CaseId id, int64_t start, int64_t end,
                               std::vector<ChallengeTrailsRewardDesc> tiers = {}) {
  ChallengeTrailsEventDesc e;
  e.id = id;
  e.startTimeInSeconds = start;
  e.endTimeInSeconds = end;
  e.rewards = std::move(tiers);
  return e;
}

// The levels are numbers counted from one, while Stars takes an index counted from zero: {1, 2} is
// met by indexes 0 and 1. The single tier has a threshold of 0 stars, so a test can tell that it
// opens by levels done and not by this number.
ChallengeTrailsEventDesc Timed(int64_t start, int64_t end, int32_t budget, std::vector<int32_t> levels) {
  ChallengeTrailsEventDesc e = Event(kTimed, start, end, {Tier(0, 50)});
  e.isTimedChallengeTrail = true;
  e.timeChallengeTrailTime = budget;
  e.listOfTCTLevels = std::move(levels);
  return e;
}

// Each case has 12 levels of three stars, 36 in all, the most a tier threshold can ask for and
// still be reached. The default unlock is a null Json, meaning no rule.
GameConfig TrailCases(std::vector<ChallengeTrailsEventDesc> events, platform::Json unlock = {}) {
  GameConfig config;
  for (CaseId id : {kPlain, kOther, kTimed}) {
    CaseDesc c;
    c.id = id;
    c.levelsCount = 12;
    c.totalStarsCount = 36;
    c.isChallengeTrail = true;
    config.cases.push_back(c);
  }
  config.challegeTrails.events = std::move(events);
  config.challegeTrails.unlockDesc = std::move(unlock);
  return config;
}

// A fake server clock, the real saved record and the trail controller; grants are recorded.
class TrailWorld : public testing::ClockWorld {
 protected:
  void SetUp() override {
    ClockWorld::SetUp();
    RegisterProfileComponents();
    device->SetUtcMs(kT0 * 1000);
    server.Succeed(kT0 * 1000);
    Advance(0);
    EventManager::Subscribe<SyncNimbrelLoginStatus>(this, &keys_[0], [](SyncNimbrelLoginStatus& r) {
      r.status = NimbrelLoginStatus::Guest;
      r.nimbrelSdkInitialized = true;
    });
    EventManager::Subscribe<EvAddConsumable>(this, &keys_[1], [this](const EvAddConsumable& e) {
      grants.push_back(e);
    });
    EventManager::Subscribe<EvChallengeTrailsStateChanged>(
        this, &keys_[2], [this](const EvChallengeTrailsStateChanged&) { ++changes; });
    record = std::make_unique<PrivateGameStateController>("");
  }
  void TearDown() override {
    controller.reset();
    record.reset();
    config.reset();
    ClockWorld::TearDown();
  }

  // A launch: the controller as the game scene builds it after the gate.
  void Launch(std::vector<ChallengeTrailsEventDesc> events, platform::Json unlock = {}) {
    // make_unique builds the new ScopedGameConfig before the assignment destroys the old one, so
    // without these resets two scopes would overlap and the old one would end last. The controller
    // goes first because it was built on the old config.
    controller.reset();
    config.reset();
    config = std::make_unique<ScopedGameConfig>(TrailCases(std::move(events), std::move(unlock)));
    controller = std::make_unique<ChallengeTrailsController>();
    controller->settingsPath.clear();
    ChallengeTrailsEventViewDesc view;
    // No other case gets a view description, so an event on kOther or kTimed is reported with a
    // null viewDesc.
    view.id = kPlain;
    view.startupDialog = WindowID::ChallengeTrailsRegularEventUnlock;
    controller->desc.viewDescs = {view};
    controller->OnEnable();
    controller->Start();
  }
  // Moves the device and server clocks `seconds` on and runs one fixed step.
  void Advance(int64_t seconds) {
    device->AdvanceMs(seconds * 1000);
    // However far the clock jumps, engine time moves by one step: Advance(20) is 20,000 ms for the
    // device and 20 ms for the engine.
    engineMs_ += 20;
    Step(engineMs_);
  }
  static SyncChallengeTrailState State() {
    SyncChallengeTrailState s;
    return EventManager::SyncBroadcast(s);
  }
  // Goes over the bus into the real record. The fourth argument of LevelStats is the star count,
  // and results belong to the case, not to one run of an event.
  static void Stars(CaseId id, int32_t index, int32_t stars) {
    EventManager::Broadcast(
        EvUpdateLevelStats{{id, index}, LevelStats(100, 0, 0, stars, 1, 1, 0, 0, false, false, 0, 0, 0)});
  }
  static int32_t CaseStars(CaseId id) {
    SyncCaseStarsStats r;
    r.caseId = id;
    return EventManager::SyncBroadcast(r).starsCount;
  }
  // Looking a run up also creates it if there is none, so RunCount has to be read before Run is
  // called, and a bare call to Run is enough to mark an event as entered. The id and the start
  // time together are the key, so two events on one case have separate runs.
  ChallengeTrailsEventStats& Run(CaseId id, int64_t start) {
    return record->GetPrivateGameState().GetChallengeTrailsEventStats(id, start);
  }
  size_t RunCount() { return record->GetPrivateGameState().GetChallengeTrailsList().size(); }
  int32_t Granted() const {
    int32_t sum = 0;
    for (const auto& g : grants) sum += g.count;
    return sum;
  }

  ScriptedNimbrel native;
  ScopedNative scoped{native};
  std::unique_ptr<ScopedGameConfig> config;
  std::unique_ptr<PrivateGameStateController> record;
  std::unique_ptr<ChallengeTrailsController> controller;
  std::vector<EvAddConsumable> grants;
  int changes = 0;
  platform::LogCapture log;

 private:
  int64_t engineMs_ = 0;
  char keys_[3] = {};
};

TEST_F(TrailWorld, TheCurrentEventFollowsTheScheduleOnTheServerClock) {
  using S = ChallengeTrailsController::State;
  struct Case {
    const char* what;
    std::vector<ChallengeTrailsEventDesc> events;
    S state;
    CaseId current;
    int64_t currentStart;
    // An active event counts to its end plus one second, because the end second still belongs to
    // it: end kT0 + 100 gives (100 + 1) * 1000 = 101,000. An upcoming one counts to its start with
    // nothing added: kT0 + 30 gives 30,000.
    int64_t timeLeftMs;
  };
  ChallengeTrailsEventDesc disabled = Event(kOther, kT0 - 10, kT0 + 10);
  disabled.disabled = true;
  const Case cases[] = {
      {"no events", {}, S::Wait, CaseId::None, 0, 0},
      {"overlapping active events: the first wins",
       {Event(kOther, kT0 - 100, kT0 + 100), Event(kPlain, kT0 - 50, kT0 + 50)}, S::Active, kOther,
       kT0 - 100, 101'000},
      {"equal upcoming starts: the first wins",
       {Event(kPlain, kT0 + 30, kT0 + 90), Event(kOther, kT0 + 30, kT0 + 60)}, S::Scheduled, kPlain,
       kT0 + 30, 30'000},
      {"the earliest upcoming start wins",
       {Event(kPlain, kT0 + 60, kT0 + 90), Event(kOther, kT0 + 30, kT0 + 40)}, S::Scheduled, kOther,
       kT0 + 30, 30'000},
      {"an active event later in the list beats an upcoming one",
       {Event(kPlain, kT0 + 60, kT0 + 90), Event(kOther, kT0 - 1, kT0 + 9)}, S::Active, kOther,
       kT0 - 1, 10'000},
      {"start = now is active", {Event(kPlain, kT0, kT0 + 5)}, S::Active, kPlain, kT0, 6'000},
      {"the end second is active", {Event(kPlain, kT0 - 5, kT0)}, S::Active, kPlain, kT0 - 5, 1'000},
      {"the second after the end is not", {Event(kPlain, kT0 - 5, kT0 - 1)}, S::Wait, CaseId::None, 0, 0},
      {"a disabled event is never current", {disabled}, S::Wait, CaseId::None, 0, 0},
  };
  for (const Case& c : cases) {
    // One fixture serves the whole table, so the counter is cleared by hand. The record carries
    // over too, but no row has tiers or looks at isNew.
    changes = 0;
    Launch(c.events);
    EXPECT_EQ(controller->CurrentState(), c.state) << c.what;
    const SyncChallengeTrailState s = State();
    EXPECT_TRUE(s.isUnlocked) << c.what;
    EXPECT_EQ(s.hasActiveEvent, c.state == S::Active) << c.what;
    EXPECT_EQ(s.hasNextEvent, c.state == S::Scheduled) << c.what;
    EXPECT_EQ(s.timeLeftInMS, c.timeLeftMs) << c.what;
    if (c.current == CaseId::None) {
      EXPECT_EQ(s.desc, nullptr) << c.what;
    } else {
      ASSERT_NE(s.desc, nullptr) << c.what;
      EXPECT_EQ(s.desc->id, c.current) << c.what;
      EXPECT_EQ(s.desc->startTimeInSeconds, c.currentStart) << c.what;
    }
    // Without enabled events nothing is announced.
    bool anyEnabled = false;
    for (const auto& e : c.events) anyEnabled = anyEnabled || !e.disabled;
    EXPECT_EQ(changes > 0, anyEnabled) << c.what;
  }
}

TEST_F(TrailWorld, TheTimerMovesTheStateAtTheStartAndAfterTheEndSecond) {
  // Nothing is launched again, so the changes come from the fixed steps alone. The window spans
  // seconds 2, 3 and 4: at 2 there are (4 - 2 + 1) * 1000 = 3,000 ms left, and Wait begins at 5.
  Launch({Event(kPlain, kT0 + 2, kT0 + 4)});
  EXPECT_TRUE(State().hasNextEvent);
  Advance(1);
  EXPECT_TRUE(State().hasNextEvent);
  Advance(1);
  EXPECT_TRUE(State().hasActiveEvent);
  EXPECT_EQ(State().timeLeftInMS, 3'000);
  Advance(2);  // the end second
  EXPECT_TRUE(State().hasActiveEvent);
  Advance(1);
  EXPECT_FALSE(State().hasActiveEvent);
  EXPECT_EQ(controller->CurrentState(), ChallengeTrailsController::State::Wait);
}

TEST_F(TrailWorld, ANewRunResetsItsRecordAndTheCaseResultsAndALaterEventGetsItsOwn) {
  // A tier at 100 stars lies above the 36 the case can give, so no grant mixes into this test.
  Launch({Event(kPlain, kT0 - 10, kT0 + 10, {Tier(100, 5)})});
  EXPECT_TRUE(State().isNew);
  Stars(kPlain, 0, 3);
  // Setting wasRead on the run is enough to turn isNew false. The old run must still have the flag
  // after the later event has started.
  Run(kPlain, kT0 - 10).wasRead = true;
  Run(kPlain, kT0 - 10).rewardGrantedIndex = 0;
  EXPECT_FALSE(State().isNew);
  // Relaunched in the same run: results stay.
  Launch({Event(kPlain, kT0 - 10, kT0 + 10, {Tier(100, 5)})});
  EXPECT_EQ(CaseStars(kPlain), 3);
  // A later event on the same case: a run of its own, the results cleared, the first run kept.
  Advance(20);
  Launch({Event(kPlain, kT0 - 10, kT0 + 10, {Tier(100, 5)}),
          Event(kPlain, kT0 + 15, kT0 + 100, {Tier(100, 5)})});
  // The clock is now at kT0 + 20: the first window closed at 10, and the second, from 15 to 100,
  // is active.
  EXPECT_EQ(State().desc->startTimeInSeconds, kT0 + 15);
  EXPECT_EQ(CaseStars(kPlain), 0);
  EXPECT_TRUE(State().isNew);
  EXPECT_TRUE(Run(kPlain, kT0 - 10).wasRead);
  EXPECT_EQ(RunCount(), 2u);
}

TEST_F(TrailWorld, NoTierIsGrantedTwiceOverWindowsAndStartUps) {
  const std::vector<ChallengeTrailsEventDesc> events = {
      Event(kPlain, kT0 - 100, kT0 + 100, {Tier(3, 10), Tier(6, 20), Tier(9, 40)})};
  Launch(events);
  Stars(kPlain, 0, 3);
  Stars(kPlain, 1, 3);  // one level reaches two tiers
  SyncCTRewardForGranting reward;
  reward.id = kPlain;
  reward.startTime = kT0 - 100;
  EventManager::SyncBroadcast(reward);
  ASSERT_TRUE(reward.hasReward);
  // rewardIndex is the zero-based index of the highest tier reached, the second one at 6 stars.
  // rewardGrantedIndex below is instead the count of tiers granted, hence 2 for the same two
  // tiers.
  EXPECT_EQ(reward.rewardIndex, 1);
  // The window grants both tiers, holding the counters' display back.
  SyncGrantChallengeTrailsRewards window;
  window.id = kPlain;
  window.startTime = kT0 - 100;
  window.holdDisplay = true;
  EventManager::SyncBroadcast(window);
  EXPECT_EQ(window.rewardGrantedIndex, 2);
  ASSERT_EQ(grants.size(), 2u);
  // With holdDisplay set, the offset is the grant's own count made negative: -10 for 10 coins, -20
  // for 20.
  EXPECT_EQ(grants[0].localDelta, -10);
  EXPECT_EQ(grants[1].localDelta, -20);
  EXPECT_EQ(grants[0].info.location, PlayerDataUpdateLocation::ChallengeTrails);
  // Start-ups and another window find nothing new.
  Launch(events);
  Launch(events);
  SyncGrantChallengeTrailsRewards again = SyncGrantChallengeTrailsRewards();
  again.id = kPlain;
  again.startTime = kT0 - 100;
  EventManager::SyncBroadcast(again);
  EXPECT_TRUE(again.granted.empty());
  EXPECT_EQ(Granted(), 30);
  // The third tier reached while away is granted at the next start-up, without an offset.
  Stars(kPlain, 2, 3);
  // Nine stars meet the third threshold and two tiers are already granted, so this launch pays
  // just the 40 and the total goes from 30 to 70.
  Launch(events);
  ASSERT_EQ(grants.size(), 3u);
  EXPECT_EQ(grants[2].count, 40);
  EXPECT_EQ(grants[2].localDelta, 0);
  Launch(events);
  EXPECT_EQ(Granted(), 70);
  EXPECT_EQ(Run(kPlain, kT0 - 100).rewardGrantedIndex, 3);
}

TEST_F(TrailWorld, StartUpGrantsOnlyTheLatestRunOfACaseAndMakesNoRecordForUnplayedEvents) {
  // Two ended events never entered and one entered: launches add no records.
  const std::vector<ChallengeTrailsEventDesc> ended = {
      Event(kOther, kT0 - 300, kT0 - 200, {Tier(1, 7)}), Event(kOther, kT0 - 100, kT0 - 50, {Tier(1, 7)})};
  Launch(ended);
  Launch(ended);
  EXPECT_EQ(RunCount(), 0u);
  EXPECT_TRUE(grants.empty());
  // A run of the earlier event, then one of the later: the stars belong to the later.
  Run(kOther, kT0 - 300);
  Run(kOther, kT0 - 100);
  // Two stars meet the threshold of 1 in both events, so paying for each run would give two
  // grants. The case has one set of results, and it is credited to the run with the later start.
  Stars(kOther, 0, 2);
  Launch(ended);
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(Run(kOther, kT0 - 300).rewardGrantedIndex, 0);
  EXPECT_EQ(Run(kOther, kT0 - 100).rewardGrantedIndex, 1);
}

TEST_F(TrailWorld, ADisabledEventIsNeverRewardedNorFound) {
  ChallengeTrailsEventDesc e = Event(kPlain, kT0 - 10, kT0 + 10, {Tier(1, 5)});
  // Launched enabled first, so a run exists and, after Stars, its tier is reached but not yet
  // paid. Disabling the event then has to hold back a grant that was really due.
  Launch({e});
  Stars(kPlain, 0, 3);
  e.disabled = true;
  Launch({e});
  EXPECT_TRUE(grants.empty());
  SyncCTRewardForGranting reward;
  reward.id = kPlain;
  reward.startTime = kT0 - 10;
  EXPECT_FALSE(EventManager::SyncBroadcast(reward).hasReward);
  EXPECT_EQ(controller->FindEventDescById(kPlain, kT0 - 10), nullptr);
}

TEST_F(TrailWorld, ATimedTrailWithItsRewardGrantedIsSkipped) {
  const std::vector<ChallengeTrailsEventDesc> events = {Timed(kT0 - 10, kT0 + 100, 60, {1, 2}),
                                                        Event(kPlain, kT0 + 50, kT0 + 90)};
  Launch(events);
  EXPECT_EQ(State().desc->id, kTimed);
  EXPECT_EQ(Run(kTimed, kT0 - 10).gameplayTimeLeft, 60);
  // Its only tier opens with as many stars as listed levels, whatever the first threshold says.
  Stars(kTimed, 0, 1);
  SyncCTRewardForGranting reward;
  reward.id = kTimed;
  reward.startTime = kT0 - 10;
  EXPECT_FALSE(EventManager::SyncBroadcast(reward).hasReward);
  Stars(kTimed, 1, 1);
  SyncGrantChallengeTrailsRewards window;
  window.id = kTimed;
  window.startTime = kT0 - 10;
  EventManager::SyncBroadcast(window);
  EXPECT_EQ(window.rewardGrantedIndex, 1);
  // The timed window is open until kT0 + 100, but with its one tier granted the event no longer
  // counts as current. The choice moves to the upcoming kPlain at once, without a relaunch.
  EXPECT_EQ(State().desc->id, kPlain);
  EXPECT_TRUE(State().hasNextEvent);
  Launch(events);
  EXPECT_EQ(State().desc->id, kPlain);
  EXPECT_EQ(Granted(), 50);
}

// Three stars a level would reach a four-level trail's "4" after two levels; only the
// listed levels count, each once, whatever its stars, and other levels of the case not at all.
TEST_F(TrailWorld, ATimedTrailsTierOpensAfterItsLastListedLevelAndNotBefore) {
  Launch({Timed(kT0 - 10, kT0 + 100, 60, {2, 4, 6, 8})});
  struct Step {
    int32_t levelIndex;
    int32_t stars;
    bool tierOpen;
  } steps[] = {
      {1, 3, false}, {0, 3, false},  // a listed level, then one not listed
      {3, 3, false}, {3, 3, false},  // played again: still one level
      {5, 1, false}, {7, 2, true},
  };
  // Listed levels done after each step are 1, 1, 2, 2, 3 and 4, and the tier opens at 4 of 4.
  // Counted in stars, the first two steps alone would have given 3 + 3 = 6.
  for (const Step& step : steps) {
    Stars(kTimed, step.levelIndex, step.stars);
    SyncCTRewardForGranting reward;
    reward.id = kTimed;
    reward.startTime = kT0 - 10;
    EXPECT_EQ(EventManager::SyncBroadcast(reward).hasReward, step.tierOpen)
        << "after level " << step.levelIndex + 1;
  }
  SyncGrantChallengeTrailsRewards window;
  window.id = kTimed;
  window.startTime = kT0 - 10;
  EventManager::SyncBroadcast(window);
  EXPECT_EQ(window.rewardGrantedIndex, 1);
  EXPECT_EQ(Granted(), 50);
}

TEST_F(TrailWorld, TheUnlockRuleLocksOnlyWhenItSaysSoAndABrokenOneLocks) {
  const auto levelRule = [](const char* expression) {
    return platform::Json{{"expression", expression},
                          {"conditions",
                           {{{"conditionTag", "A"}, {"type", 0}, {"levelId", {{"caseId", 0}, {"index", 7}}}}}}};
  };
  struct Case {
    const char* what;
    platform::Json unlock;
    bool unlocked;
    int32_t levelIndex;
  };
  // An absent rule and an empty expression both mean unlocked. An expression that can't be parsed,
  // or that names a tag without a condition, counts as locked, so a config mistake doesn't open
  // the trail early.
  const Case cases[] = {
      {"no rule", platform::Json(), true, 0},
      {"an empty expression", {{"expression", ""}, {"conditions", platform::Json::array()}}, true, 0},
      {"a level not completed", levelRule("A"), false, 7},
      {"a typo in the expression", levelRule("A &"), false, 7},
      {"an unknown tag", levelRule("B"), false, 7},
  };
  for (const Case& c : cases) {
    Launch({Event(kPlain, kT0 - 10, kT0 + 10)}, c.unlock);
    // A lock doesn't hide the event: it is still active but isn't offered as new. The level to
    // reach comes from the condition, so it is 7 even where the expression is broken.
    const SyncChallengeTrailState s = State();
    EXPECT_EQ(s.isUnlocked, c.unlocked) << c.what;
    EXPECT_EQ(s.levelIndexToUnlock, c.levelIndex) << c.what;
    EXPECT_TRUE(s.hasActiveEvent) << c.what;
    EXPECT_EQ(s.isNew, c.unlocked) << c.what;
  }
}

TEST_F(TrailWorld, AMissingViewDescriptionIsLoggedOncePerEvent) {
  // kOther has no entry in the view list that Launch sets up. The query below runs five times and
  // finds none each time, yet the log must hold a single line.
  Launch({Event(kOther, kT0 - 10, kT0 + 10)});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(State().viewDesc, nullptr);
  int lines = 0;
  for (const auto& line : log.Lines()) {
    if (line.text.find("View desc not found for challenge trails event CT_CT002") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 1);
}

// Needs no world, since the check happens while the config is read. 3 then 6 is accepted, and 6
// then 6 is refused because thresholds must rise strictly. The message has to give the case name,
// CT_CT001 for id 101, and also the start time, because one case can have several events.
TEST(ChallengeTrailsConfigTest, TiersMustRiseAndTheErrorNamesTheEvent) {
  const auto read = [](const char* text) {
    GameConfig config;
    platform::FromJson(platform::ParseJson(text, "test"), config, "test");
    return config;
  };
  const GameConfig ok = read(
      R"({"challegeTrails": {"events": [{"id": 101, "startTimeInSeconds": 5, "rewards": [{"stars": 3,
         "rewards": [{"type": 2, "count": 10}]}, {"stars": 6}]}]}})");
  ASSERT_EQ(ok.challegeTrails.events.size(), 1u);
  EXPECT_EQ(ok.challegeTrails.events[0].rewards[0].rewards[0].count, 10);
  try {
    read(R"({"challegeTrails": {"events": [{"id": 101, "startTimeInSeconds": 5, "rewards": [{"stars": 6}, {"stars": 6}]}]}})");
    FAIL() << "equal thresholds were read";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("CT_CT001"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("starting 5"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace tc
