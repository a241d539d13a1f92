/*
 * Checks the leaf conditions kind by kind: what each reads when asked, which events make it call
 * back, and whether it latches, repeats or stays silent while its value holds. Desc describes a
 * condition, Watched turns that into a live leaf with recorded calls, and the tests broadcast
 * events and compare Completed with the record. Answer installs handlers for the requests that
 * leaves send; a request without a handler keeps its defaults. Handlers and leaves share the
 * static event bus, so each test's leaves must be gone before TearDown checks the registrations.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConditionContainer.h"
#include "gameplay/profile/ConditionController.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/WindowEvents.h"
#include "platform/engine/Log.h"
#include "runtime/GlobalCache.h"
#include "ui/UIGroup.h"
#include "ui/Window.h"

namespace tc {
namespace {

// Two different types, so that a test can send an event for the one its leaf does not watch and
// expect no reaction.
constexpr ConsumableType kCoins = static_cast<ConsumableType>(1);
constexpr ConsumableType kHint = static_cast<ConsumableType>(2);
// Index 4 leaves levels 3 and 2 below it, which the test of the last unlocked level needs as its
// matching and its unrelated event.
const LevelId kLevel{CaseId::RUV, 4};

// The level is set for every kind, and fill runs last so that it can override anything set before.
// Without a fill the std::function is empty and is skipped.
ConditionDesc Desc(ConditionType type, std::function<void(ConditionDesc&)> fill = nullptr) {
  ConditionDesc d;
  d.type = type;
  d.levelId = kLevel;
  if (fill) fill(d);
  return d;
}

// A leaf with its calls counted.
struct Watched {
  // The callback captures this, so a Watched must stay where it was built; its unique_ptr and its
  // own destructor leave it neither copyable nor movable. The callback is set after creation, so
  // calls made while the leaf is being created are not recorded.
  explicit Watched(const ConditionDesc& d) : leaf(ConditionBuilder::CreateCondition(d)) {
    leaf->SetChangeCallback([this](bool v) { calls.push_back(v); });
  }
  // Runs before any member is destroyed, so the callback is cut off while calls still exists.
  ~Watched() { leaf->Dispose(); }
  std::unique_ptr<ConditionBase> leaf;
  std::vector<bool> calls;
};

class KindWorld : public ::testing::Test {
 protected:
  // T has to be named at the call, because a lambda does not let the compiler deduce it through
  // std::function.
  template <class T>
  void Answer(std::function<void(T&)> fn) {
    // Each handler takes the address of the next element as its key, so several handlers of one
    // test stay distinct. The array has room for 16.
    EventManager::Subscribe<T>(this, &keys_[answered_++], std::move(fn));
  }
  void TearDown() override {
    // Handlers often capture locals of the test body by reference. Those are gone by now, so the
    // handlers are dropped before anything else can broadcast to them.
    EventManager::CleanUp();
    EXPECT_EQ(BusCondition::LiveRegistrations(), 0);
  }
  int answered_ = 0;
  char keys_[16] = {};
  platform::LogCapture log_;
};

TEST_F(KindWorld, UnansweredRequestsReadAsTheirDefaults) {
  struct Case {
    const char* name;
    ConditionDesc desc;
    bool expected;
  };
  // Pairs of rows show where a default tips over: with no star answer a required count of 0 is
  // reached and 1 is not, and an empty anchor list is true while one unanswered anchor is false.
  const std::vector<Case> cases = {
      {"ui visible", Desc(ConditionType::UIVisibile), true},
      {"feature unlocked", Desc(ConditionType::FeatureUnlocked), true},
      {"last unlocked level", Desc(ConditionType::LastUnlockedLevel), true},
      {"stars 0", Desc(ConditionType::ConditionStarsPerCaseCountReached), true},
      {"stars 1", Desc(ConditionType::ConditionStarsPerCaseCountReached,
                       [](ConditionDesc& d) { d.count = 1; }), false},
      {"cheat", Desc(ConditionType::CheatEnabled), false},
      {"window", Desc(ConditionType::WindowOpened), false},
      {"paying", Desc(ConditionType::IsPayingUser), false},
      {"refill", Desc(ConditionType::RefillLivesStarted), false},
      {"anchors", Desc(ConditionType::AnchorsAvailable,
                       [](ConditionDesc& d) { d.anchorsId = {TutorialAnchorId::FlowerTile}; }),
       false},
      {"no anchors", Desc(ConditionType::AnchorsAvailable), true},
      {"no tile anchors", Desc(ConditionType::TileOpened), true},
      {"level completed", Desc(ConditionType::LevelCompleted), false},
      {"mystery box", Desc(ConditionType::HasOpenedMysteryBox), false},
      {"trail intro", Desc(ConditionType::ChallengeTrailsIntroShown), false},
      {"tutorial", Desc(ConditionType::TutorialShown), false},
      {"unknown type 14", Desc(static_cast<ConditionType>(14)), true},
  };
  for (const Case& c : cases) {
    Watched w(c.desc);
    EXPECT_EQ(w.leaf->Completed(), c.expected) << c.name;
  }
  // An unknown type still yields a leaf that reads true, so the log line is the sign that the
  // description was not understood.
  EXPECT_TRUE(log_.Contains("Unknown condition type 14"));
}

TEST_F(KindWorld, EachKindCallsBackOnItsEvents) {
  struct Case {
    const char* name;
    ConditionDesc desc;
    std::function<void()> touch;     // must call back
    std::function<void()> unrelated;  // must not
  };
  // Same index as kLevel but another case, so a leaf that compared the index alone would wrongly
  // react to it.
  LevelId other{CaseId::KZQ, 4};
  // The leaf for the last unlocked level watches level 4 but reacts to the stats of level 3 and
  // not of level 2. The window leaf reacts when any window starts opening, even one with another
  // id, but not to the later opened event.
  const std::vector<Case> cases = {
      {"level completed", Desc(ConditionType::LevelCompleted),
       [] { EventManager::Broadcast(EvLevelCompleted{kLevel, {}, {}, {}}); },
       [other] { EventManager::Broadcast(EvLevelCompleted{other, {}, {}, {}}); }},
      {"last unlocked by the level before", Desc(ConditionType::LastUnlockedLevel),
       [] { EventManager::Broadcast(EvLevelStatsChanged{LevelId{CaseId::RUV, 3}, {}}); },
       [] { EventManager::Broadcast(EvLevelStatsChanged{LevelId{CaseId::RUV, 2}, {}}); }},
      {"ui group", Desc(ConditionType::UIVisibile, [](ConditionDesc& d) { d.uiID = UIGroup::LocationHUDTop; }),
       [] { EventManager::Broadcast(EvUIVisilibityStateChanged{{UIGroup::LocationHUDTop}}); },
       [] { EventManager::Broadcast(EvUIVisilibityStateChanged{{UIGroup::LocationHUDBottom}}); }},
      {"window opening of any window", Desc(ConditionType::WindowOpened, [](ConditionDesc& d) { d.windowId = WindowID::PreLevel; }),
       [] { EventManager::Broadcast(EvWindowOpeningStarted{WindowID::LevelResults}); },
       [] { EventManager::Broadcast(EvWindowOpened{WindowID::LevelResults}); }},
      {"cheats", Desc(ConditionType::CheatEnabled), [] { EventManager::Broadcast(EvCheatsChanged{}); },
       [] {}},
      {"paying", Desc(ConditionType::IsPayingUser), [] { EventManager::Broadcast(EvIapPurchased{}); },
       [] {}},
      {"refill", Desc(ConditionType::RefillLivesStarted),
       [] { EventManager::Broadcast(EvLifeTimerStarted{}); }, [] {}},
      {"story", Desc(ConditionType::StoryPointActive),
       [] { EventManager::Broadcast(EvStoryLinePromoted{}); }, [] {}},
      {"tile anchor", Desc(ConditionType::TileOpened, [](ConditionDesc& d) { d.anchorsId = {TutorialAnchorId::RabbitTile}; }),
       [] { EventManager::Broadcast(EvTileAnchorStateChanged{TutorialAnchorId::RabbitTile}); },
       [] { EventManager::Broadcast(EvTileAnchorStateChanged{TutorialAnchorId::FlowerTile}); }},
      {"current case", Desc(ConditionType::CurrentCase),
       [] { EventManager::Broadcast(EvChapterInitialized{CaseId::KZQ, 1}); }, [] {}},
  };
  for (const Case& c : cases) {
    Watched w(c.desc);
    // The unrelated event goes first, so the call counted below can only come from touch. Where
    // unrelated is empty, the check still proves that building the leaf makes no call.
    c.unrelated();
    EXPECT_TRUE(w.calls.empty()) << c.name;
    c.touch();
    EXPECT_EQ(w.calls.size(), 1u) << c.name;
  }
}

TEST_F(KindWorld, LatchedKindsTurnTrueForGoodAndCallPerEvent) {
  // The coins event leaves the leaf untouched because its type differs. The two hint events give
  // two calls, although the value was already true at the second: a latched leaf reports each
  // match, not each change.
  Watched w(Desc(ConditionType::ConsumableSpent, [](ConditionDesc& d) { d.consumableType = kHint; }));
  EventManager::Broadcast(EvConsumableSpent{kCoins, 5, {}});
  EXPECT_FALSE(w.leaf->Completed());
  EXPECT_TRUE(w.calls.empty());
  EventManager::Broadcast(EvConsumableSpent{kHint, 1, {}});
  EventManager::Broadcast(EvConsumableSpent{kHint, 1, {}});
  EXPECT_TRUE(w.leaf->Completed());
  EXPECT_EQ(w.calls, (std::vector<bool>{true, true}));

  // The same latch keyed by anchor: a tap on HiddenTile is ignored, and one on LockedTile turns
  // the leaf true.
  Watched tap(Desc(ConditionType::AnchorTap, [](ConditionDesc& d) { d.anchorsId = {TutorialAnchorId::LockedTile}; }));
  EventManager::Broadcast(EvTutorialAnchorTap{TutorialAnchorId::HiddenTile});
  EXPECT_FALSE(tap.leaf->Completed());
  EventManager::Broadcast(EvTutorialAnchorTap{TutorialAnchorId::LockedTile});
  EXPECT_TRUE(tap.leaf->Completed());

  Watched cool(Desc(ConditionType::PowerUpCooldownComplete, [](ConditionDesc& d) { d.consumableType = kHint; }));
  EventManager::Broadcast(EvPowerUpCooldownComplete{kCoins});
  EXPECT_FALSE(cool.leaf->Completed());
  EventManager::Broadcast(EvPowerUpCooldownComplete{kHint});
  EXPECT_TRUE(cool.leaf->Completed());
}

TEST_F(KindWorld, KeptKindsStaySilentWhileTheirValueHolds) {
  // Captured by reference below, so changing this variable alters the answer at once, but the leaf
  // reports nothing until an event makes it look again.
  bool locked = true;
  Answer<SyncFeatureIsLocked>([&](SyncFeatureIsLocked& r) { r.locked = locked; });
  // The handler hands out a pointer to this object, so it is declared before the leaves and
  // outlives them.
  TutorialStats stats{static_cast<TutorialId>(7), 0};
  Answer<SyncTutorialStats>([&](SyncTutorialStats& r) { r.stats = &stats; });

  Watched feature(Desc(ConditionType::FeatureUnlocked, [](ConditionDesc& d) { d.consumableType = kHint; }));
  Watched tutorial(Desc(ConditionType::TutorialShown, [&](ConditionDesc& d) { d.tutorialId = stats.id; }));
  EXPECT_FALSE(feature.leaf->Completed());
  EXPECT_FALSE(tutorial.leaf->Completed());

  // The payload says unlocked while the request still answers locked, and no call follows: the
  // leaf asks again instead of taking the value from the event.
  EventManager::Broadcast(EvFeatureUnlockStateChanged{kHint, true});
  EventManager::Broadcast(EvTutorialStatsChanged{stats.id});
  EXPECT_TRUE(feature.calls.empty());
  EXPECT_TRUE(tutorial.calls.empty());

  locked = false;
  stats.showsCount = 1;
  // The answer has already changed to unlocked, but an event for another type does not make this
  // leaf look.
  EventManager::Broadcast(EvFeatureUnlockStateChanged{kCoins, true});
  EXPECT_TRUE(feature.calls.empty());
  // Here the payload says false and the leaf still reports true, because the request now answers
  // unlocked.
  EventManager::Broadcast(EvFeatureUnlockStateChanged{kHint, false});
  EventManager::Broadcast(EvTutorialStatsChanged{stats.id});
  EXPECT_EQ(feature.calls, std::vector<bool>{true});
  EXPECT_EQ(tutorial.calls, std::vector<bool>{true});
}

TEST_F(KindWorld, CurrentLevelFollowsStartsAndAnyCompletion) {
  // This answer sets the starting value only. It keeps naming kLevel after the completion below,
  // yet the leaf turns false, so from then on the events decide.
  Answer<SyncCurrentActiveLevel>([](SyncCurrentActiveLevel& r) {
    r.id = kLevel;
    r.success = true;
  });
  Watched w(Desc(ConditionType::CurrentLevel));
  EXPECT_TRUE(w.leaf->Completed());
  // A level of another case is enough: any completion ends the current level, whichever one the
  // leaf watches.
  EventManager::Broadcast(EvLevelCompleted{LevelId{CaseId::KZQ, 0}, {}, {}, {}});
  EXPECT_FALSE(w.leaf->Completed());
  EventManager::Broadcast(EvLevelStarted{kLevel, 0, 0});
  EXPECT_TRUE(w.leaf->Completed());
  EXPECT_EQ(w.calls, (std::vector<bool>{false, true}));
}

TEST_F(KindWorld, OutOfMovesCallsOnEveryRecheckAndIsFalseUnderTheChoreographyLock) {
  bool choreography = false;
  Answer<SyncModeState>([&](SyncModeState& r) {
    // Other modes keep the request's default, so only the choreography lock is under the test's
    // control.
    if (r.mode == Mode::FieldChoreographyPlaying) r.enabled = choreography;
  });
  Answer<SyncIsOutMovesState>([](SyncIsOutMovesState& r) { r.active = true; });
  Watched w(Desc(ConditionType::OutOfMovesState));
  // The state is already answered as active, but the leaf stays false until an event makes it
  // check.
  EXPECT_FALSE(w.leaf->Completed());
  EventManager::Broadcast(EvOutOfMoves{});
  EventManager::Broadcast(EvOutOfMoves{});
  EXPECT_EQ(w.calls, (std::vector<bool>{true, true}));
  choreography = true;
  // The lock now wins over the active state, so this event gives the third call, with false. The
  // event for Mode::None that follows adds no call.
  EventManager::Broadcast(EvModeChanged{Mode::FieldChoreographyPlaying, true});
  EXPECT_FALSE(w.leaf->Completed());
  EventManager::Broadcast(EvModeChanged{Mode::None, true});
  EXPECT_EQ(w.calls, (std::vector<bool>{true, true, false}));
}

TEST_F(KindWorld, StoryObjectStepActivatedFollowsTheStoryLine) {
  // The handler copies this variable into each request, so assigning a row changes what the leaf
  // reads without any event.
  StoryLineState line;
  Answer<SyncStoryLineState>([&](SyncStoryLineState& r) { r.state = line; });
  Watched w(Desc(ConditionType::StoryObjectStepActivated, [](ConditionDesc& d) {
    d.id = ElementId(kLevel, StoryPointType::None);
    d.storyObjectIndex = 1;
    d.storyObjectStep = 2;
  }));
  struct Row {
    StoryLineState s;
    bool expected;
  };
  // The leaf waits for object 1, step 2 at kLevel. A higher level index passes whatever the step,
  // and so does a set flag at kLevel itself. Otherwise the object is compared before the step:
  // object 2 step 0 passes, while object 0 step 5 does not.
  const std::vector<Row> rows = {
      {StoryLineState(LevelId{CaseId::KZQ, 5}, StoryPointType::None, 0, 0, false), true},
      {StoryLineState(LevelId{CaseId::KZQ, 4}, StoryPointType::None, 9, 9, false), false},
      {StoryLineState(kLevel, StoryPointType::None, 0, 0, true), true},
      {StoryLineState(kLevel, StoryPointType::None, 2, 0, false), true},
      {StoryLineState(kLevel, StoryPointType::None, 1, 2, false), true},
      {StoryLineState(kLevel, StoryPointType::None, 1, 1, false), false},
      {StoryLineState(kLevel, StoryPointType::None, 0, 5, false), false},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    line = rows[i].s;
    EXPECT_EQ(w.leaf->Completed(), rows[i].expected) << "row " << i;
  }
}

TEST_F(KindWorld, StarsPerCaseCallsOnlyWhenTheCountIsReached) {
  // The leaf needs 3 stars in case RUV. Two stars stay silent on a matching event, and three stars
  // stay silent on an event from KZQ; only the matching case with the count reached calls back.
  int stars = 0;
  Answer<SyncCaseStarsStats>([&](SyncCaseStarsStats& r) { r.starsCount = stars; });
  Watched w(Desc(ConditionType::ConditionStarsPerCaseCountReached, [](ConditionDesc& d) {
    d.caseId = CaseId::RUV;
    d.count = 3;
  }));
  stars = 2;
  EventManager::Broadcast(EvLevelCompleted{kLevel, {}, {}, {}});
  EXPECT_TRUE(w.calls.empty());
  stars = 3;
  EventManager::Broadcast(EvLevelCompleted{LevelId{CaseId::KZQ, 0}, {}, {}, {}});
  EXPECT_TRUE(w.calls.empty());
  EventManager::Broadcast(EvLevelCompleted{kLevel, {}, {}, {}});
  EXPECT_EQ(w.calls, std::vector<bool>{true});
}

TEST_F(KindWorld, EachTriggerLatchesOnItsPayloadOnlyAfterItWasBuilt) {
  struct Case {
    EventTriggerId id;
    std::function<void()> send;
  };
  // ScreenOrAnchorTap has two rows because either a screen tap or an anchor tap sets it off.
  const std::vector<Case> cases = {
      {EventTriggerId::TileMatchingStarted, [] { EventManager::Broadcast(EvMatchTiles{}); }},
      {EventTriggerId::TilesMatchingCompleted, [] { EventManager::Broadcast(EvTilesMatched{}); }},
      {EventTriggerId::ScreenOrAnchorTap, [] { EventManager::Broadcast(EvScreenTap{}); }},
      {EventTriggerId::ScreenOrAnchorTap,
       [] { EventManager::Broadcast(EvTutorialAnchorTap{TutorialAnchorId::HiddenTile}); }},
      {EventTriggerId::ComboIncreased, [] { EventManager::Broadcast(EvComboIncreased{}); }},
      {EventTriggerId::PinTouch, [] { EventManager::Broadcast(EvPinTouched{}); }},
      {EventTriggerId::MysteryBoxOpened, [] { EventManager::Broadcast(EvMysteryBoxOpened{}); }},
      {EventTriggerId::ScreenTap, [] { EventManager::Broadcast(EvScreenTap{}); }},
      {EventTriggerId::FieldActivated, [] { EventManager::Broadcast(EvFieldActivated{}); }},
      {EventTriggerId::LevelFailed, [] { EventManager::Broadcast(EvLevelFailed{}); }},
      {EventTriggerId::OutOfMoves, [] { EventManager::Broadcast(EvOutOfMoves{}); }},
      {EventTriggerId::PreLevelDialogWithKeyOpened,
       [] { EventManager::Broadcast(EvPreLevelWindowWithKeyOpened{}); }},
      {EventTriggerId::BlockedTileClick, [] { EventManager::Broadcast(EvBlockedTileClick{}); }},
      {EventTriggerId::ShopBundleOpened, [] { EventManager::Broadcast(EvShopBundleTabOpened{}); }},
  };
  for (const Case& c : cases) {
    auto desc = Desc(ConditionType::EventTrigger, [&](ConditionDesc& d) { d.eventId = c.id; });
    // Built before the event, so it latches; late is built after it and must stay false, which
    // proves that a leaf does not pick up events sent before it existed.
    Watched early(desc);
    c.send();
    Watched late(desc);
    EXPECT_TRUE(early.leaf->Completed()) << static_cast<int>(c.id);
    EXPECT_FALSE(late.leaf->Completed()) << static_cast<int>(c.id);
    // One screen tap moves both tap triggers, so their payloads cannot serve as unrelated events
    // for each other and are left out of the cross check.
    auto taps = [](EventTriggerId i) {
      return i == EventTriggerId::ScreenTap || i == EventTriggerId::ScreenOrAnchorTap;
    };
    for (const Case& other : cases) {
      if (other.id != c.id && !(taps(c.id) && taps(other.id))) other.send();
    }
    EXPECT_FALSE(late.leaf->Completed()) << "another payload moved " << static_cast<int>(c.id);
    c.send();
    EXPECT_TRUE(late.leaf->Completed());
    // Two calls, from the two sends of its own payload; none of the other payloads sent in between
    // may add one.
    EXPECT_EQ(early.calls.size(), 2u) << static_cast<int>(c.id);
  }
  EXPECT_EQ(log_.Count(platform::LogLevel::Warning), 0);
}

TEST_F(KindWorld, TriggersWithoutAnEventAreTrueAtOnceWithAWarning) {
  // Id 0 has a message of its own; the other ids share one that ends with the number.
  for (int id : {0, 12, 13, 14, 15, 99}) {
    log_.Clear();
    Watched w(Desc(ConditionType::EventTrigger, [&](ConditionDesc& d) { d.eventId = static_cast<EventTriggerId>(id); }));
    EXPECT_TRUE(w.leaf->Completed()) << id;
    // Counted after Completed was read, so the leaf may warn once in total, not again on each
    // query.
    EXPECT_EQ(log_.Count(platform::LogLevel::Warning), 1) << id;
    EXPECT_TRUE(log_.Contains(id == 0 ? "Event id couldn't be None" : "Event id not found " + std::to_string(id)));
  }
}

}  // namespace
}  // namespace tc
