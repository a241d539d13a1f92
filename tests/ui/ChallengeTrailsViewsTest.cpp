/*
 * Tests the star bar's arithmetic, then drives the trail panel, content and scene switcher through
 * a live engine and the static event manager. The fixture answers their state requests from its
 * own fields and records the story loads and chapter switches they ask for. A test changes those
 * fields, broadcasts a state change, runs frames so queued work can happen, and then checks the
 * records. Because handlers and listeners capture the fixture or test locals by reference, they
 * have to be gone before what they capture.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Reachability.h"
#include "runtime/Format.h"
#include "runtime/GlobalTimer.h"
#include "ui/windows/ChallengeTrailsViews.h"

namespace tc {
namespace {

using platform::GameObject;

// Each tier owns the same share of the bar, whatever its star span. With tiers 10, 20 and 30, 25
// stars fill two segments and half the third: 2.5 / 3 = 5/6. Stars past the last tier stay at 1, a
// first tier of 0 counts as reached with no stars, and an empty tier list gives 0 rather than a
// division by zero.
TEST(ChallengeTrailsBarTest, TheBarHasOneEqualSegmentPerTier) {
  struct Case {
    std::vector<int32_t> tiers;
    int32_t stars;
    float progress;
  };
  const Case cases[] = {
      {{10, 20, 30}, 0, 0.f},         {{10, 20, 30}, 5, 1.f / 6.f}, {{10, 20, 30}, 10, 1.f / 3.f},
      {{10, 20, 30}, 25, 5.f / 6.f},  {{10, 20, 30}, 30, 1.f},      {{10, 20, 30}, 31, 1.f},
      {{0, 10, 20}, 0, 1.f / 3.f},    {{}, 4, 0.f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ChallengeTrailsBar::CalculateProgress(c.stars, c.tiers), c.progress, 1e-6f)
        << c.stars << " stars";
  }
}

// The trail answers and the clock's server time as each test sets them.
class TrailViewsTest : public ::testing::Test {
 protected:
  // Subscriptions are static, so leftovers are cleared before new ones are added. The handlers
  // read the fixture's fields when a request arrives, which lets a test change an answer between
  // two broadcasts.
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
    EventManager::Subscribe<SyncChallengeTrailState>(this, &keys[0], [this](SyncChallengeTrailState& r) {
      r = state;
    });
    // Taken from the same state as the full answer above, so the two requests can't disagree about
    // the current event.
    EventManager::Subscribe<SyncGetCurrentChallengeTrailsEventDesc>(
        this, &keys[1], [this](SyncGetCurrentChallengeTrailsEventDesc& r) { r.desc = state.desc; });
    EventManager::Subscribe<SyncServerTimeInitialized>(this, &keys[2], [this](SyncServerTimeInitialized& r) {
      r.initialized = serverTime;
    });
    EventManager::Subscribe<SyncGameState>(this, &keys[3], [this](SyncGameState& r) { r.isLocation = onMap; });
    EventManager::Subscribe<EvLoadLastPlayedStoryScene>(this, &keys[4],
                                                        [this](const EvLoadLastPlayedStoryScene&) { ++exits; });
    EventManager::Subscribe<EvSwitchChapter>(this, &keys[5], [this](const EvSwitchChapter& e) {
      switches.push_back(e.caseId);
    });
  }
  // The forced reachability is static and would carry over into the next test. The handlers
  // capture this fixture and must go before it is destroyed.
  void TearDown() override {
    platform::Reachability::Force(std::nullopt);
    EventManager::CleanUp();
  }
  // Each frame advances 0.02 seconds, so the 200 frames used below give queued work four seconds
  // to run.
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(0.02f);
  }

  platform::Engine engine;
  SyncChallengeTrailState state;
  bool serverTime = true;
  bool onMap = true;
  int exits = 0;
  std::vector<CaseId> switches;
  // Only the addresses matter: each subscription in SetUp has its own element as its key.
  char keys[6] = {};
};

TEST_F(TrailViewsTest, ThePanelShowsOneStateAtATime) {
  ChallengeTrailsEventDesc event;
  event.id = CaseId::CT_CT001;
  ChallengeTrailsEventViewDesc view;
  view.id = CaseId::CT_CT001;
  view.eventNameTitle = "trail_ct001_name";
  struct Case {
    const char* what;
    bool online;
    bool unlocked;
    bool active;
    bool next;
    bool isNew;
    // isLocked, hasActiveEvent, hasUpcomingEvent, noEventsAvailable, noConnection, isNew
    std::vector<bool> outputs;
  };
  // The rows fix the precedence. Being offline hides everything else, even a running new event. A
  // lock hides a running event, but an upcoming one is shown in place of the lock. The new mark is
  // the one output that appears beside another, the active event.
  const Case cases[] = {
      {"offline", false, true, true, false, true, {false, false, false, false, true, false}},
      {"locked while running", true, false, true, false, false, {true, false, false, false, false, false}},
      {"locked with only an upcoming event", true, false, false, true, false,
       {false, false, true, false, false, false}},
      {"running", true, true, true, false, false, {false, true, false, false, false, false}},
      {"new", true, true, true, false, true, {false, true, false, false, false, true}},
      {"nothing scheduled", true, true, false, false, false, {false, false, false, true, false, false}},
  };
  for (const Case& c : cases) {
    platform::Reachability::Force(c.online ? std::nullopt
                                           : std::optional(platform::NetworkReachability::NotReachable));
    // Online rows force a reachable network, so the outcome doesn't depend on the machine running
    // the test.
    if (c.online) platform::Reachability::Force(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    // Starts from defaults so that nothing set for the previous row leaks into this one.
    state = SyncChallengeTrailState();
    state.isUnlocked = c.unlocked;
    state.hasActiveEvent = c.active;
    state.hasNextEvent = c.next;
    state.isNew = c.isNew;
    state.levelIndexToUnlock = 4;
    state.desc = &event;
    state.viewDesc = &view;
    auto* panel = GameObject::Create("Panel")->AddComponent<ChallengeTrailsView>();
    std::vector<bool> got(6, false);
    // The order must match the outputs column, since results are compared by position. An event
    // that is never raised reads as false.
    std::vector<BoolEvent*> outs = {&panel->isLocked,          &panel->hasActiveEvent, &panel->hasUpcomingEvent,
                                    &panel->noEventsAvailable, &panel->noConnection,   &panel->isNew};
    for (size_t i = 0; i < outs.size(); ++i) outs[i]->AddListener([&got, i](const bool& v) { got[i] = v; });
    std::string name;
    panel->updateEventName.AddListener([&](const std::string& s) { name = s; });
    std::string level;
    panel->updateLevelIndexToUnlock.AddListener(
        [&](const std::vector<FormatArg>& args) { level = args.empty() ? "" : Format("{0}", args[0]); });
    // Listeners are attached first because the results are checked straight after this call, with
    // no frame between.
    panel->ValidateState();
    EXPECT_EQ(got, c.outputs) << c.what;
    // The name stays empty offline although the view description is set.
    EXPECT_EQ(name, c.online ? "trail_ct001_name" : "") << c.what;
    // The index counts from zero and is shown from one: 4 becomes "5", in every row, locked or
    // not.
    EXPECT_EQ(level, "5") << c.what;
    platform::Destroy(&panel->GetGameObject());
    // Runs while got, name and level are still alive, as the panel's listeners hold references to
    // them.
    Frames();
  }
}

TEST_F(TrailViewsTest, TheExitFromAnEndedTrailIsQueuedOnce) {
  auto* content = GameObject::Create("Content")->AddComponent<ChallengeTrailsContent>();
  Frames();
  EventManager::Broadcast(EvStartGame{});
  // The trail has to be seen running first: the exit belongs to the change from active to ended,
  // and nothing may be queued while it runs.
  state.hasActiveEvent = true;
  EventManager::Broadcast(EvChallengeTrailsStateChanged{});
  EXPECT_FALSE(content->ExitQueued());
  state.hasActiveEvent = false;
  // Six notices arrive with no frame between them, so repeats come in before the queued exit has
  // had a frame to run.
  for (int i = 0; i < 3; ++i) {
    EventManager::Broadcast(EvChallengeTrailsStateChanged{});
    EventManager::Broadcast(EvGameStateChanged{});
  }
  Frames(200);
  EXPECT_EQ(exits, 1);
}

TEST_F(TrailViewsTest, TheSceneSwitchHappensOnce) {
  ChallengeTrailsEventDesc event;
  event.id = CaseId::CT_CT001;
  ChallengeTrailsEventViewDesc view;
  GameObject::Create("Switch")->AddComponent<ChallengeTrailsSceneController>();
  Frames();
  state.isUnlocked = true;
  state.hasActiveEvent = true;
  state.desc = &event;
  // Everything but the view description is ready here. This notice and the three complete ones
  // that follow may add up to just one switch.
  EventManager::Broadcast(EvChallengeTrailsStateChanged{});  // no view description yet
  state.viewDesc = &view;
  for (int i = 0; i < 3; ++i) EventManager::Broadcast(EvChallengeTrailsStateChanged{});
  Frames(200);
  EXPECT_EQ(switches, (std::vector<CaseId>{CaseId::CT_CT001}));
}

// Each load of the trail's scenes makes a new switcher and announces a change: one that
// switched from inside them would reload them for ever.
TEST_F(TrailViewsTest, TheSceneSwitchIsLeftOutInsideAnyTrailsScenes) {
  ChallengeTrailsEventDesc event;
  event.id = CaseId::CT_CT001;
  ChallengeTrailsEventViewDesc view;
  CaseId loaded = CaseId::CT_CT001;
  // The address of this static serves as the key, as the fixture's own keys are all taken.
  static const char kLoaded = 0;
  EventManager::Subscribe<SyncLoadedChapter>(this, &kLoaded,
                                             [&loaded](SyncLoadedChapter& r) { r.caseId = loaded; });
  state.isUnlocked = true;
  state.hasActiveEvent = true;
  state.desc = &event;
  state.viewDesc = &view;
  // A fresh switcher each time means no memory inside the component can hide a repeat. The loaded
  // chapter equals the running event's id, so no round may switch.
  for (int load = 0; load < 3; ++load) {
    GameObject* scene = GameObject::Create("Switch");
    scene->AddComponent<ChallengeTrailsSceneController>();
    Frames();
    EventManager::Broadcast(EvChallengeTrailsStateChanged{});
    Frames(200);
    platform::Destroy(scene);
    Frames();
  }
  EXPECT_TRUE(switches.empty());
  // An ended trail's scenes are up as the next event starts: the player goes back to the story,
  // not on into a trail they never chose. Up with a story case's chapter: one switch.
  GameConfig config;
  // The config is what tells the two chapters apart: TCT_CT001 is marked as a challenge trail and
  // KZQ is not.
  for (const auto& [id, trail] : {std::pair{CaseId::TCT_CT001, true}, std::pair{CaseId::KZQ, false}}) {
    CaseDesc c;
    c.id = id;
    c.isChallengeTrail = trail;
    config.cases.push_back(c);
  }
  ScopedGameConfig scoped(config);
  // The handler holds a reference to loaded, so assigning it changes the answer for the switcher
  // made next. Two notices per switcher check that the story chapter still leads to a single
  // switch.
  for (const CaseId up : {CaseId::TCT_CT001, CaseId::KZQ}) {
    loaded = up;
    GameObject* scene = GameObject::Create("Switch");
    scene->AddComponent<ChallengeTrailsSceneController>();
    Frames();
    for (int i = 0; i < 2; ++i) EventManager::Broadcast(EvChallengeTrailsStateChanged{});
    Frames(200);
    platform::Destroy(scene);
    Frames();
  }
  // The recorded id is that of the running event, not of the chapter that was loaded.
  EXPECT_EQ(switches, (std::vector<CaseId>{CaseId::CT_CT001}));
  // The handler refers to the local variable loaded, which is gone by the time TearDown clears the
  // rest.
  EventManager::Unsubscribe<SyncLoadedChapter>(this, &kLoaded);
}

}  // namespace
}  // namespace tc
