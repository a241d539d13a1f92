/*
 * Runs the tutorial controller and its view through whole showings, from settings to taps. Start
 * turns descriptors into JSON, lets the controller read them back through SyncTutorialSettings and
 * waits until the first step has faded in; Tap then answers a step and waits for the next. The
 * fixture stands in for the saved record: it hands out show counts and raises them when
 * EvTutorialCompleted arrives. Some tests call Show on the view directly, without a controller, to
 * look at holes, arrows and touches. Changed cheats take effect when EvCheatsChanged is broadcast,
 * so the tests send it themselves.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StoryWorld.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/DialogBackground.h"
#include "gameplay/story/PinsTouchHandler.h"
#include "gameplay/story/StoryComponents.h"
#include "services/ServicesComponents.h"
#include "gameplay/story/StoryEvents.h"
#include "gameplay/story/StoryPoint.h"
#include "gameplay/story/Tutorial.h"
#include "gameplay/story/TutorialAnchor.h"
#include "gameplay/story/TutorialView.h"
#include "platform/engine/Template.h"
#include "platform/present/Canvas.h"
#include "platform/present/EventSystem.h"
#include "runtime/GlobalTimer.h"
#include "services/TrackingEvents.h"
#include "ui/UIGroup.h"

namespace tc {
namespace {

using testing::Recorder;

// The tag is the name under which an expression refers to this condition, so it has to match the
// letter used there.
ConditionDesc Cheat(const char* tag, CheatId id) {
  ConditionDesc d;
  d.conditionTag = tag;
  d.type = ConditionType::CheatEnabled;
  d.cheatId = id;
  return d;
}

ConditionDesc Event(const char* tag, EventTriggerId id) {
  ConditionDesc d;
  d.conditionTag = tag;
  d.type = ConditionType::EventTrigger;
  d.eventId = id;
  return d;
}

// A step that stays until the screen is tapped.
TutorialStepDesc TapStep(std::string text = "tutorial_welcome") {
  TutorialStepDesc s;
  s.textId = std::move(text);
  // The step closes on EvScreenTap, which Tap broadcasts. The tag and the expression must name the
  // same letter, or the step would have no usable way to end.
  s.deactivationConditions = {Event("A", EventTriggerId::ScreenTap)};
  s.deactivationExpression = "A";
  return s;
}

// With no activation condition set, such a tutorial may start at once. The repeats are the total
// number of showings wanted, including those already counted in the record.
TutorialDesc Tutorial(TutorialId id, int repeats, int steps = 1) {
  TutorialDesc d;
  d.id = id;
  d.repeatsCount = repeats;
  for (int i = 0; i < steps; ++i) d.steps.push_back(TapStep());
  return d;
}

// A chapter scene with tutorials: the saved counts, cheats and the power-up parameter are
// answered here; the view is the shipped one.
class TutorialTest : public testing::StoryWorld {
 protected:
  void SetUp() override {
    StoryWorld::SetUp();
    RegisterStoryComponents();
    RegisterServicesComponents();
    EventManager::Subscribe<SyncTutorialStats>(this, &kStats, [this](SyncTutorialStats& r) {
      // Creates a zero count on the first request, so the asker gets a real record. The pointer
      // handed out stays valid while other tutorials are added, because map entries do not move,
      // but not after shows.clear().
      auto it = shows.find(r.id);
      if (it == shows.end()) it = shows.emplace(r.id, TutorialStats{r.id, 0}).first;
      r.stats = &it->second;
    });
    EventManager::Subscribe<EvTutorialCompleted>(this, &kDone, [](const EvTutorialCompleted& e) {
      EventManager::Broadcast(EvTutorialStatsChanged{e.id});
    });
    EventManager::Subscribe<EvTutorialCompleted>(this, &kCount, [this](const EvTutorialCompleted& e) {
      // The controller's completions are counted here, so showsCount tells how many of them were
      // broadcast on top of the starting value.
      shows[e.id].showsCount += 1;
    });
    EventManager::Subscribe<SyncCheatState>(this, &kCheat, [this](SyncCheatState& r) {
      // Checks for an entry first, so a cheat the test never set keeps the default answer and no
      // entry is created by asking.
      if (cheats.count(r.id)) r.active = cheats[r.id];
    });
    EventManager::Subscribe<SyncPowerUpParameter>(this, &kParam, [](SyncPowerUpParameter& r) {
      // The value should come back as the text argument "60" in the step that names TimeBoost as
      // its source.
      if (r.type == ConsumableType::TimeBoost) r.parameter = 60;
    });
    EventManager::Subscribe<SyncTutorialSettings>(this, &kSettings, [this](SyncTutorialSettings& r) {
      // Hands out a pointer to the fixture's own JSON, which must therefore stay alive and hold
      // the right content when the controller reads it.
      if (haveSettings) r.settings = &settingsJson;
    });
  }
  void TearDown() override {
    EventManager::Unsubscribe<SyncTutorialStats>(this, &kStats);
    EventManager::Unsubscribe<EvTutorialCompleted>(this, &kDone);
    EventManager::Unsubscribe<EvTutorialCompleted>(this, &kCount);
    EventManager::Unsubscribe<SyncCheatState>(this, &kCheat);
    EventManager::Unsubscribe<SyncPowerUpParameter>(this, &kParam);
    EventManager::Unsubscribe<SyncTutorialSettings>(this, &kSettings);
    StoryWorld::TearDown();
  }

  // Instantiates the shipped view on first use and keeps it for the rest of the test. If that
  // fails, the collected log lines are reported as test failures, since they hold the likely
  // reason, and null is returned.
  TutorialView* View() {
    if (!view) {
      platform::GameObject* made = platform::Instantiate(platform::TemplateRef("story/TutorialView").Get());
      view = made ? made->GetComponent<TutorialView>() : nullptr;
      if (!view) {
        for (const auto& line : log.Lines()) ADD_FAILURE() << line.text;
      }
    }
    return view;
  }

  // Runs the controller on these tutorials.
  TutorialController* Start(std::vector<TutorialDesc> tutorials) {
    // The view goes first, so that the object is in the scene when the controller looks it up by
    // its path.
    View();
    settingsJson = nlohmann::json::object();
    settingsJson["tutorials"] = nlohmann::json::array();
    TutorialSettings settings;
    settings.tutorials = std::move(tutorials);
    pending = std::move(settings);
    haveSettings = true;
    // Descriptors hold conditions the archive does not write: the controller reads them back
    // from the settings below.
    settingsJson = ToJson(pending);
    auto* controller = Add<TutorialController>(*platform::GameObject::Create("TutorialController"),
                                               [](TutorialController& c) { c.view = platform::ObjectRef("/TutorialHUD"); });
    // Long enough for a first step to fade in and wait for the player.
    Frames(20);
    return controller;
  }

  static nlohmann::json ToJson(const TutorialSettings& s);

  // The 20 frames cover the fade-out of the answered step and the fade-in of the next one, if
  // there is one.
  void Tap() {
    EventManager::Broadcast(EvScreenTap{});
    Frames(20);
  }

  // A UI element on a screen canvas with an anchor of that id.
  platform::GameObject* UiAnchor(TutorialAnchorId id, platform::Vector2 position, platform::Vector2 size) {
    // All anchors of a test share one canvas that is stretched over the screen.
    if (!hud) {
      hud = platform::GameObject::Create("Hud");
      auto* rt = hud->AddComponent<platform::RectTransform>();
      rt->Stretch();
      hud->AddComponent<platform::Canvas>();
    }
    platform::GameObject* o = platform::GameObject::Create("Element");
    o->GetTransform().SetParent(&hud->GetTransform(), false);
    auto* rt = o->AddComponent<platform::RectTransform>();
    // With anchors and pivot at zero, position names a corner of the element rather than its
    // centre, so an element at x = 20 with width 100 spans 20 to 120.
    rt->anchorMin = rt->anchorMax = {0.f, 0.f};
    rt->pivot = {0.f, 0.f};
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    Add<TutorialAnchor>(*o, [&](TutorialAnchor& a) { a.id = id; });
    return o;
  }

  std::map<TutorialId, TutorialStats> shows;
  // A cheat without an entry is left unanswered, which differs from one set to false only in that
  // the default stands.
  std::map<CheatId, bool> cheats;
  nlohmann::json settingsJson;
  // The descriptors of the last Start, kept as the source from which the JSON is made.
  TutorialSettings pending;
  bool haveSettings = false;
  TutorialView* view = nullptr;
  platform::GameObject* hud = nullptr;

 private:
  static inline const char kStats = 0, kDone = 0, kCount = 0, kCheat = 0, kParam = 0, kSettings = 0;
};

// Writes by hand the conditions that the archive leaves out. Enums are stored as integers, and
// anchorsId appears only if the list is not empty.
nlohmann::json ConditionsJson(const std::vector<ConditionDesc>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const ConditionDesc& d : list) {
    nlohmann::json j{{"conditionTag", d.conditionTag}, {"type", static_cast<int>(d.type)},
                     {"eventId", static_cast<int>(d.eventId)}, {"cheatId", static_cast<int>(d.cheatId)}};
    if (!d.anchorsId.empty()) {
      j["anchorsId"] = nlohmann::json::array();
      for (TutorialAnchorId a : d.anchorsId) j["anchorsId"].push_back(static_cast<int>(a));
    }
    out.push_back(j);
  }
  return out;
}

nlohmann::json TutorialTest::ToJson(const TutorialSettings& s) {
  nlohmann::json out{{"tutorials", nlohmann::json::array()}};
  for (const TutorialDesc& d : s.tutorials) {
    // The archive writes from a copy, as d is const here. The condition lists are then patched in,
    // and step i of the JSON must correspond to step i of the descriptor.
    TutorialDesc copy = d;
    nlohmann::json j = platform::ToJson(copy);
    j["skipConditions"] = ConditionsJson(d.skipConditions);
    j["activationConditions"] = ConditionsJson(d.activationConditions);
    for (size_t i = 0; i < d.steps.size(); ++i) {
      j["steps"][i]["switchConditions"] = ConditionsJson(d.steps[i].switchConditions);
      j["steps"][i]["deactivationConditions"] = ConditionsJson(d.steps[i].deactivationConditions);
    }
    out["tutorials"].push_back(j);
  }
  return out;
}

TEST_F(TutorialTest, ShowingsStillDueAreScheduledOrCountedAsSkipped) {
  struct Case {
    const char* name;
    int repeats;
    int shown;
    bool skip;
    size_t completedAtStart;
    int showings;
  };
  // With 3 wanted and 1 shown, 2 are still due: they are either shown one after another or, when
  // the skip condition holds, completed at once without a step. Where the count has reached or
  // passed the wanted number, nothing is due.
  const Case cases[] = {
      {"two of three still due", 3, 1, false, 0, 2},
      {"skipped: both counted at once", 3, 1, true, 2, 0},
      {"all shown", 2, 2, false, 0, 0},
      {"shown more than asked", 1, 4, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shows.clear();
    shows[TutorialId::Keys] = TutorialStats{TutorialId::Keys, c.shown};
    cheats[CheatId::RepeatStoryPoints] = c.skip;
    TutorialDesc d = Tutorial(TutorialId::Keys, c.repeats);
    d.skipConditions = {Cheat("A", CheatId::RepeatStoryPoints)};
    d.skipExpression = "A";
    Recorder<EvTutorialCompleted> completed;
    Recorder<EvTutorialStepActivated> steps;
    platform::WeakRef<TutorialController> controller = Start({d});
    EXPECT_EQ(completed.size(), c.completedAtStart);
    int showings = 0;
    // The limit of 4 lies above the highest expected count of 2, so a showing too many would be
    // counted and not cut off.
    for (int i = 0; i < 4 && !steps.events.empty() && View()->Visible(); ++i) {
      Tap();
      ++showings;
    }
    EXPECT_EQ(showings, c.showings);
    EXPECT_EQ(steps.size(), static_cast<size_t>(c.showings));
    // Both ways end at the wanted number: 1 + 2 = 3 by showing or by skipping. A record of 4 with
    // only 1 wanted stays at 4 and is not lowered.
    EXPECT_EQ(shows[TutorialId::Keys].showsCount, std::max(c.shown, c.repeats));
    // The controller may already have removed itself, so the weak reference is asked first. The
    // extra frame lets the destruction finish before the next case starts.
    if (controller.Get()) platform::Destroy(&controller->GetGameObject());
    Frames(1);
  }
}

TEST_F(TutorialTest, AnActivationThatHeldWhileAnotherShowedWaitsForItsOwnChange) {
  // Set before the start, so the second tutorial's condition already holds while the first one is
  // on screen.
  cheats[CheatId::RepeatStoryPoints] = true;
  TutorialDesc first = Tutorial(TutorialId::Welcome, 1);
  TutorialDesc second = Tutorial(TutorialId::Pin, 1);
  second.activationConditions = {Cheat("A", CheatId::RepeatStoryPoints)};
  second.activationExpression = "A";
  Recorder<EvTutorialStepActivated> steps;
  Start({first, second});
  ASSERT_EQ(steps.size(), 1u) << "an empty activation starts at once";
  EXPECT_EQ(steps.back().trackingName, "tutorial_Welcome_step_1");
  Tap();
  EXPECT_FALSE(View()->Visible());
  EXPECT_EQ(steps.size(), 1u) << "the view's hiding is not watched";
  // The cheat's value has not changed; the broadcast alone makes the controller look at the
  // condition again, and this time the view is free.
  EventManager::Broadcast(EvCheatsChanged{});
  Frames(3);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps.back().trackingName, "tutorial_Pin_step_1");
}

TEST_F(TutorialTest, StepsFollowEachOtherUnderOneBackKeyLockAndOnlyTheLastHides) {
  Recorder<EvTutorialStepActivated> steps;
  Recorder<EvMilestoneAchieved> milestones;
  Recorder<EvToggleGameTimer> clocks;
  Start({Tutorial(TutorialId::Pin, 1, 3)});
  // Each pass looks at step i and then taps it away. That the lock is still on in the second and
  // third pass shows it is held across the steps.
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(View()->Visible());
    EXPECT_TRUE(ModeOn(Mode::ButtonBackLocked));
    EXPECT_FALSE(ModeOn(Mode::PlayerInputLocked)) << "the player answers the step";
    EXPECT_FALSE(View()->GameTimeEnabled()) << "the level clock stands still";
    Tap();
  }
  EXPECT_FALSE(View()->Visible());
  EXPECT_FALSE(ModeOn(Mode::ButtonBackLocked));
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps.events[1].trackingName, "tutorial_Pin_step_2");
  std::vector<std::string> names;
  for (const auto& m : milestones.events) names.push_back(m.name);
  // Milestone names count steps from 1, so the second of the three steps has the number 2.
  EXPECT_NE(std::find(names.begin(), names.end(), "tutorial_Pin_2_started"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "tutorial_Pin_2_completed"), names.end());
  EXPECT_TRUE(log.Contains("Tutorial Pin step 1 completed."));
  int paused = 0;
  int resumed = 0;
  // The conditional picks one of the two counters itself, and the event adds one to it.
  for (const auto& e : clocks.events) (e.enabled ? resumed : paused) += 1;
  // Without this check the comparison below would also hold if the clock had never been touched,
  // as 0 equals 0.
  EXPECT_GT(paused, 0);
  EXPECT_EQ(paused, resumed) << "every pause is matched by one resume";
}

TEST_F(TutorialTest, TheViewDrawsHolesArrowsAndTextForEachStep) {
  UiAnchor(TutorialAnchorId::ShopButton, {20.f, 100.f}, {100.f, 40.f});
  Frames(2);
  Recorder<EvToggleUI> toggles;
  Recorder<EvSetupTutorialFaderView> faderSetups;
  std::vector<std::vector<FormatArg>> args;
  TutorialView* v = View();
  auto* text = v->textEffect.Get<DialogTextFadeEffect>(*v);
  ASSERT_NE(text, nullptr);
  // Collects the arguments each time the text effect receives some; the last entry belongs to the
  // step shown most recently.
  text->textArgs.AddListener([&](const std::vector<FormatArg>& a) { args.push_back(a); });

  TutorialStepDesc step = TapStep("");
  step.showFader = true;
  step.sortingOrder = 7;
  // The first anchor exists and has a mask, so it gives a hole and an arrow. The second exists but
  // has no mask and gives an arrow alone. The third has no element in the scene and gives neither,
  // which leaves one hole and two arrows.
  step.anchors = {{TutorialAnchorId::ShopButton, Direction::Down, false, TutorialMaskType::RectMaskWidthX2,
                   TutorialAnchorState::None},
                  {TutorialAnchorId::ShopButton, Direction::Up, false, TutorialMaskType::None,
                   TutorialAnchorState::None},
                  {TutorialAnchorId::CaseButton, Direction::Up, false, TutorialMaskType::Rect,
                   TutorialAnchorState::None}};
  v->Show(step);
  Frames(20);
  ASSERT_TRUE(v->Settled());
  // Both flags are searched for among all recorded events, so the test does not depend on the
  // order in which the view sends them.
  bool bubbleHidden = false;
  bool faderShownKeepingOrder = false;
  for (const EvToggleUI& t : toggles.events) {
    if (t.visibilityGroup == UIGroup::TutorialView && !t.visible) bubbleHidden = true;
    // The event that shows the fader carries -1 as its order, while the step's order of 7 travels
    // in EvSetupTutorialFaderView.
    if (t.visibilityGroup == UIGroup::TutorialFader && t.visible && t.sortingLayerName == "ScreenFader" &&
        t.sortingOrder == -1) {
      faderShownKeepingOrder = true;
    }
  }
  EXPECT_TRUE(bubbleHidden) << "no text: no bubble";
  EXPECT_TRUE(faderShownKeepingOrder);
  ASSERT_FALSE(faderSetups.events.empty());
  EXPECT_EQ(faderSetups.back().sortingLayerName, "ScreenFader");
  EXPECT_EQ(faderSetups.back().sortingOrder, 7);
  EXPECT_EQ(v->Fader()->GetComponent<platform::Canvas>()->SortingOrder(), 7) << "the catcher takes the order";
  ASSERT_EQ(v->Fader()->Masks().size(), 1u) << "mask None and an absent anchor cut nothing";
  EXPECT_EQ(v->Arrows().size(), 2u) << "the arrow of mask None still shows";
  EXPECT_TRUE(log.Contains("Unknown mask type None"));
  EXPECT_TRUE(log.Contains("Anchor not found CaseButton"));
  // Rectangles are only worth reading after a layout pass over the canvas.
  platform::CanvasLayout::Update();
  const platform::ScreenRect hole =
      v->Fader()->Masks()[0].Get()->GetComponent<platform::RectTransform>()->WorldRect();
  // The element is 100 wide and starts at 20. The hole starts there too but is 190 wide, so it
  // reaches to 210 and the added 90 lies on one side.
  EXPECT_NEAR(hole.w, 190.f, 0.5f);
  EXPECT_NEAR(hole.x, 20.f, 0.5f) << "the left edge stays";
  EXPECT_TRUE(v->tapHandler.Resolve(*v)->ActiveInHierarchy()) << "a fader step catches taps";
  EXPECT_FALSE(v->PollingTouches());

  TutorialStepDesc boost = TapStep("tutorial_time_boost");
  boost.parametersSource = ConsumableType::TimeBoost;
  // Shown straight over the first step with no hiding in between, so its holes and its tap catcher
  // have to be cleared by Show itself.
  v->Show(boost);
  Frames(20);
  ASSERT_FALSE(args.empty());
  ASSERT_EQ(args.back().size(), 1u);
  EXPECT_EQ(args.back()[0].AsString(), "60");
  EXPECT_TRUE(v->Fader()->Masks().empty()) << "a new step clears the old holes";
  EXPECT_TRUE(v->PollingTouches()) << "a step without fader polls";
  EXPECT_FALSE(v->tapHandler.Resolve(*v)->ActiveInHierarchy());
}

TEST_F(TutorialTest, ATapThroughAPinsHoleTapsThePinAndReportsTheAnchor) {
  platform::EventSystem events(*engine);
  Add<Chapter>(*platform::GameObject::Create("Chapter"), [](Chapter& c) {
    c.startLevelIndex = 0;
    c.levels = {"levels/01_footbridge", "levels/02_lantern"};
  });
  // Level 0 is open and current, level 1 is locked, so the pin under test is one that can be
  // played.
  stats[0] = {0, 0, false, true};
  stats[1] = {0, 0, true, false};
  PlacePin(PinType::Level, 1, 3.f);
  // Built by hand because PlacePin offers no way to set the anchor id. It still relies on the
  // templates that the PlacePin call above has set up.
  platform::GameObject* placeholder = platform::GameObject::Create("Pin0");
  Add<Pin>(*placeholder, [](Pin& p) {
    p.type = PinType::Level;
    p.levelIndex = 0;
    p.tutorialAnchorId = TutorialAnchorId::Pin1;
  });
  Add<PinsTouchHandler>(*platform::GameObject::Create("PinsTouchHandler"));
  Frames(3);
  TutorialStepDesc step;
  step.showFader = true;
  step.anchors = {{TutorialAnchorId::Pin1, Direction::Down, false, TutorialMaskType::Round,
                   TutorialAnchorState::None}};
  // Shown on the view without a controller, so no tap closes the step and the same hole serves all
  // three cases.
  View()->Show(step);
  Frames(20);
  ASSERT_EQ(View()->Fader()->Masks().size(), 1u);
  platform::CanvasLayout::Update();
  const platform::ScreenRect hole =
      View()->Fader()->Masks()[0].Get()->GetComponent<platform::RectTransform>()->WorldRect();
  EXPECT_GT(hole.w, 10.f) << "the hole has the pin's size";
  struct Case {
    const char* name;
    platform::Vector2 press;
    float move;
    size_t pinTouches;
    size_t anchorTaps;
    size_t screenTaps;
  };
  const platform::Vector2 centre = hole.Center();
  const Case cases[] = {
      {"a tap on the pin", centre, 0.f, 1, 1, 0},
      {"a press that slides 25 px", centre, 25.f, 0, 0, 0},
      {"a tap on the fader", {centre.x, centre.y + hole.h + 60.f}, 0.f, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Recorders are made anew for each case, so their counts begin at zero.
    Recorder<EvPinTouched> touched;
    Recorder<EvTutorialAnchorTap> taps;
    Recorder<EvScreenTap> screen;
    engine->Input().PointerDown(0, c.press);
    // The move is sent only for the sliding case; the release lands at the shifted position in
    // each case, which for a shift of 0 is the press itself.
    if (c.move > 0.f) engine->Input().PointerMove(0, {c.press.x + c.move, c.press.y});
    engine->Input().PointerUp(0, {c.press.x + c.move, c.press.y});
    Frames(2);
    EXPECT_EQ(touched.size(), c.pinTouches);
    EXPECT_EQ(taps.size(), c.anchorTaps);
    if (!taps.events.empty()) {
      EXPECT_EQ(taps.back().id, TutorialAnchorId::Pin1);
    }
    EXPECT_EQ(screen.size(), c.screenTaps);
  }
}

TEST_F(TutorialTest, TheSkipCheatMidStepGivesEverythingBackAtOnce) {
  TutorialDesc d = Tutorial(TutorialId::Welcome, 1);
  d.steps[0].showFader = true;
  Recorder<EvToggleGameTimer> clocks;
  platform::WeakRef<TutorialController> controller = Start({d});
  ASSERT_TRUE(View()->Visible());
  ASSERT_TRUE(ModeOn(Mode::ButtonBackLocked));
  ASSERT_FALSE(View()->GameTimeEnabled());
  cheats[CheatId::SkipTutorials] = true;
  // No frame runs between this broadcast and the checks, so the controller has to clean up inside
  // the handler and cannot leave it to a fade or a later update.
  EventManager::Broadcast(EvCheatsChanged{});
  EXPECT_FALSE(controller.Get());
  EXPECT_FALSE(View()->Visible());
  EXPECT_TRUE(View()->GameTimeEnabled());
  EXPECT_FALSE(ModeOn(Mode::ButtonBackLocked));
  EXPECT_FALSE(ModeOn(Mode::PlayerInputLocked));
  int paused = 0;
  int resumed = 0;
  for (const auto& e : clocks.events) (e.enabled ? resumed : paused) += 1;
  EXPECT_EQ(paused, resumed);
  // A tap after the abort would complete the step if the controller were still listening; the
  // count of 0 shows it is not.
  Tap();
  EXPECT_EQ(shows[TutorialId::Welcome].showsCount, 0) << "nothing was counted";
}

TEST_F(TutorialTest, ToolsAndTheSkipCheatKeepTheControllerAway) {
  struct Case {
    const char* name;
    bool tool;
    bool cheat;
    bool settings;
  };
  const Case cases[] = {
      {"a tool drives the game", true, false, true},
      {"the skip cheat", false, true, true},
      {"no tutorials in the chapter", false, false, false},
  };
  static const char key = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler refers to the loop's current case, so it is removed at the end of each pass,
    // before that case is replaced.
    EventManager::Subscribe<SyncEditorModeOptions>(this, &key, [&](SyncEditorModeOptions& r) { r.enabled = c.tool; });
    cheats[CheatId::SkipTutorials] = c.cheat;
    Recorder<EvTutorialStepActivated> steps;
    haveSettings = c.settings;
    View();
    // The settings are filled in for each case. The third differs only in that haveSettings is
    // false, so the request for them goes unanswered.
    settingsJson = ToJson(TutorialSettings{{Tutorial(TutorialId::Welcome, 1)}});
    platform::WeakRef<TutorialController> controller =
        Add<TutorialController>(*platform::GameObject::Create("TutorialController"));
    Frames(3);
    EXPECT_FALSE(controller.Get());
    EXPECT_TRUE(steps.events.empty());
    EventManager::Unsubscribe<SyncEditorModeOptions>(this, &key);
  }
}

TEST_F(TutorialTest, ABrokenSkipExpressionNeverSkipsAndIsLogged) {
  TutorialDesc d = Tutorial(TutorialId::Welcome, 1);
  // The list of skip conditions is empty as well, so the expression cannot be resolved. The
  // tutorial must then be shown normally, giving one step and no completion.
  d.skipExpression = "Z";  // no descriptor has this tag
  Recorder<EvTutorialCompleted> completed;
  Recorder<EvTutorialStepActivated> steps;
  Start({d});
  EXPECT_TRUE(completed.events.empty());
  EXPECT_EQ(steps.size(), 1u);
  EXPECT_TRUE(log.Contains("gives no condition"));
}

}  // namespace
}  // namespace tc
