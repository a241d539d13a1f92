/*
 * Plays dialogs from the broadcast that opens them to the event that reports them shown. The
 * controller answers EvShowDialog by creating a view, and taps then take that view through Appear
 * and Idle for each line and finally to Complete. A tap either finishes the running fade or goes
 * on, so three lines need six taps when no fade ends by itself. Closing plays a hide animation,
 * which is why checks on the end come after more frames. The last two fixtures test the background
 * pictures and the text fade without a dialog around them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StoryWorld.h"
#include "platform/present/Presenter.h"
#include "platform/present/SdlRenderer.h"
#include "platform/present/Pixels.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/Dialog.h"
#include "gameplay/story/DialogBackground.h"
#include "gameplay/story/Heroes.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Template.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/Ticks.h"
#include "services/ServicesComponents.h"
#include "services/TrackingEvents.h"

namespace tc {
namespace {

using State = DialogView::State;

// The shipped dialog view and characters, a controller and a map to scroll.
class DialogTest : public testing::StoryWorld {
 protected:
  void SetUp() override {
    StoryWorld::SetUp();
    // The view's texts are the service's localised texts.
    RegisterServicesComponents();
    MapWithBound(-20.f, 20.f);
    Marker(CameraMarkerID::Marker01, -5.f);
    Marker(CameraMarkerID::Marker02, 6.f);
    platform::GameObject* story = platform::GameObject::Create("Story");
    Add<DialogController>(*story, [](DialogController& c) { c.viewTemplate = platform::TemplateRef("story/DialogView"); });
    Add<HeroesCollection>(*story, [](HeroesCollection& h) {
      // The id serves twice, as the enum's name and as the template's file name, so the two have
      // to match. Both lists get the same characters.
      for (const char* id : {"Hero000", "Hero001"}) {
        HeroTemplateDesc d;
        EnumFromName(id, d.id);
        d.view = platform::TemplateRef(std::string("story/heroes/") + id);
        h.characterTemplates.push_back(d);
        h.narrativeTemplates.push_back(d);
      }
    });
  }

  // Builds one dialog step. Without further arguments it uses camera 0 and the event None, which
  // is still sent when the line plays.
  static DialogState Line(const char* text, HeroId hero, HeroAnimationAlign align, int32_t camera = 0,
                          CutSceneEvent event = CutSceneEvent::None) {
    DialogState s;
    s.textId = text;
    s.heroId = hero;
    s.align = align;
    s.cameraIndex = camera;
    s.cutSceneEvent = event;
    return s;
  }
  // Returns a new description on each call, so a test can change its copy. The speakers alternate,
  // left, right, left, which makes the first one come back on the last line.
  static DialogDesc ThreeLines() {
    DialogDesc d;
    d.id.SetCaseId(CaseId::TUT);
    d.id.SetIndex(1);
    d.dontSwitchMusic = true;
    d.steps = {Line("story_TUT_1_begin_1", HeroId::Hero000, HeroAnimationAlign::Left),
               Line("story_TUT_1_begin_2", HeroId::Hero001, HeroAnimationAlign::Right),
               Line("story_TUT_1_begin_3", HeroId::Hero000, HeroAnimationAlign::Left)};
    return d;
  }
  static StoryLineState Point() { return StoryLineState(LevelId(CaseId::TUT, 0), StoryPointType::ChapterBegin, 2, 0, false); }

  // Opens a dialog and returns its view, which exists as soon as the broadcast returns. If there
  // is none, the collected log lines become test failures, so the reason is visible, and the
  // caller gets null.
  DialogView* Show(const DialogDesc& cfg) {
    EventManager::Broadcast(EvShowDialog{cfg, Point()});
    if (!CurrentDialogView()) {
      for (const auto& l : log.Lines()) ADD_FAILURE() << l.text;
    }
    return CurrentDialogView();
  }
  // The step of each recorded promotion, in the order they were sent; most tests compare progress
  // through this list.
  std::vector<int32_t> PromotedSteps() const {
    std::vector<int32_t> steps;
    for (const auto& e : promoted.events) steps.push_back(e.state.storyObjectStep);
    return steps;
  }

  // Both recorders are members, so they exist before SetUp runs and also catch what the opening of
  // a dialog sends.
  testing::Recorder<EvPromoteStoryLine> promoted;
  testing::Recorder<EvDialogShown> shown;
};

TEST_F(DialogTest, ThreeLinesPromoteEachStepAndATapFinishesTheFadeBeforeGoingOn) {
  DialogView* view = Show(ThreeLines());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->CurrentState(), State::Appear);
  EXPECT_EQ(PromotedSteps(), (std::vector<int32_t>{0}));
  EXPECT_EQ(promoted.back().state, StoryLineState(LevelId(CaseId::TUT, 0), StoryPointType::ChapterBegin, 2, 0, false));

  view->OnDialogTap();  // finishes the fade of line 0
  EXPECT_EQ(view->CurrentState(), State::Idle);
  // Ending a fade is not progress in the story, so the list has not grown.
  EXPECT_EQ(PromotedSteps(), (std::vector<int32_t>{0}));
  view->OnDialogTap();  // line 1
  EXPECT_EQ(view->CurrentState(), State::Appear);
  EXPECT_EQ(PromotedSteps(), (std::vector<int32_t>{0, 1}));
  Frames(60);  // the fade ends by itself
  EXPECT_EQ(view->CurrentState(), State::Idle);
  view->OnDialogTap();
  view->OnDialogTap();
  view->OnDialogTap();  // past the last line: closes without a promotion
  EXPECT_EQ(PromotedSteps(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(view->CurrentState(), State::Complete);
  // Closing waits for the hide animation.
  EXPECT_EQ(shown.size(), 0u);
  // Leaves time for the hide animation. Only after it does the event go out and the view
  // disappear.
  Frames(40);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.back().id, ThreeLines().id);
  EXPECT_EQ(CurrentDialogView(), nullptr);
  EXPECT_EQ(PromotedSteps(), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(DialogTest, TheBackKeyActsAsATap) {
  DialogView* view = Show(ThreeLines());
  ASSERT_NE(view, nullptr);
  EventManager::Broadcast(EvButtonUp{kBackKeyCode});
  EXPECT_EQ(view->CurrentState(), State::Idle);
  EventManager::Broadcast(EvButtonUp{kBackKeyCode});
  EXPECT_EQ(view->CurrentState(), State::Appear);
  EXPECT_EQ(PromotedSteps(), (std::vector<int32_t>{0, 1}));
}

TEST_F(DialogTest, SkipWorksOnlyInIdleAndLeavesTheRestUnpromoted) {
  testing::Recorder<EvTrackUIElementClick> clicks;
  DialogView* view = Show(ThreeLines());
  ASSERT_NE(view, nullptr);
  view->OnSkipDialog();
  EXPECT_EQ(view->CurrentState(), State::Appear);
  view->OnDialogTap();
  view->OnSkipDialog();
  EXPECT_EQ(view->CurrentState(), State::Complete);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks.back().uiElementName, "skipDialogButton");
  EXPECT_EQ(clicks.back().location, "Dialog Screen TUT-001-ChapterBegin");
  EXPECT_EQ(clicks.back().type, "inGameScreen");
  EXPECT_EQ(clicks.back().screenName, "storyScreen TUT-001-ChapterBegin");
  Frames(40);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(PromotedSteps(), (std::vector<int32_t>{0}));
}

TEST_F(DialogTest, SkippingSendsTheCutSceneEventsOfTheSkippedLinesInOrder) {
  testing::Recorder<EvCutSceneEvent> events;
  DialogDesc cfg = ThreeLines();
  cfg.steps[1].cutSceneEvent = CutSceneEvent::Event2;
  cfg.steps[2].cutSceneEvent = CutSceneEvent::Event3;
  DialogView* view = Show(cfg);
  ASSERT_NE(view, nullptr);
  view->OnDialogTap();
  view->OnSkipDialog();
  std::vector<CutSceneEvent> sent;
  for (const auto& e : events.events) sent.push_back(e.eventId);
  EXPECT_EQ(sent, (std::vector<CutSceneEvent>{CutSceneEvent::None, CutSceneEvent::Event2, CutSceneEvent::Event3}));
}

TEST_F(DialogTest, TheSameCameraIndexTwiceScrollsOnce) {
  testing::Recorder<EvSetLocationScrollToMarker> scrolls;
  DialogDesc cfg = ThreeLines();
  cfg.overrideCamera = true;
  // A step's cameraIndex points into this list: 0 is Marker01 and 1 is Marker02.
  cfg.cameraMarkers = {{CameraMarkerID::Marker01, 0.f}, {CameraMarkerID::Marker02, 0.f}};
  cfg.steps[0].cameraIndex = 0;
  cfg.steps[1].cameraIndex = 0;
  cfg.steps[2].cameraIndex = 1;
  DialogView* view = Show(cfg);
  for (int i = 0; i < 4; ++i) view->OnDialogTap();
  std::vector<CameraMarkerID> markers;
  for (const auto& e : scrolls.events) markers.push_back(e.marker.MarkerId);
  // Line 0 is set up once before it is promoted and once as it plays; line 1 keeps the place.
  EXPECT_EQ(markers, (std::vector<CameraMarkerID>{CameraMarkerID::Marker01, CameraMarkerID::Marker01,
                                                  CameraMarkerID::Marker02}));
}

TEST_F(DialogTest, BlurredBackWithACustomPictureHidesAndShowsTheMapOnce) {
  testing::Recorder<EvToggleLocation> location;
  testing::Recorder<EvSwitchDialogBackground> switches;
  DialogDesc cfg = ThreeLines();
  cfg.blurBack = true;
  cfg.customBackground = "gradient";
  DialogView* view = Show(cfg);
  ASSERT_NE(view, nullptr);
  ASSERT_GE(switches.size(), 2u);
  // Index -1 asks for the custom picture by its name, while indexes from 0 choose a captured one.
  EXPECT_EQ(switches.events[0].index, -1);
  EXPECT_EQ(switches.events[0].sprite, "gradient");
  EXPECT_EQ(switches.events[1].index, 0);  // the first line switches to its captured picture
  // Two taps for each of the three lines, the last of which closes the dialog.
  for (int i = 0; i < 6; ++i) view->OnDialogTap();
  Frames(40);
  // One hide on opening and one show on closing. The map counts its hide requests, so an unpaired
  // one would leave it hidden after the dialog.
  ASSERT_EQ(location.size(), 2u);
  EXPECT_FALSE(location.events[0].enabled);
  EXPECT_TRUE(location.events[1].enabled);
}

TEST_F(DialogTest, SpeakersStandOnTheirSideWithTheirNameAndTheLastOneHides) {
  DialogView* view = Show(ThreeLines());
  ASSERT_NE(view, nullptr);
  // Three lines but two speakers: a character who speaks again is not created again.
  ASSERT_EQ(view->Heroes().size(), 2u);
  HeroViewBase* hale = view->Heroes()[0].Get();
  HeroViewBase* pemberton = view->Heroes()[1].Get();
  ASSERT_TRUE(hale && pemberton);
  EXPECT_EQ(hale->GetTransform().Parent()->GetGameObject().Name(), "HeroLeft");
  EXPECT_TRUE(hale->GetGameObject().ActiveInHierarchy());
  // The second speaker is made in advance and stays inactive until his own line.
  EXPECT_FALSE(pemberton->GetGameObject().ActiveSelf());
  platform::GameObject* plate = platform::GameObject::Find("Story/DialogView(Clone)/PlateLeft");
  // The path above holds only if the view hangs directly under Story, so the plate is otherwise
  // looked up from the view itself. If both fail, the assertion stops the test.
  if (!plate) plate = view->GetTransform().Find("PlateLeft") ? &view->GetTransform().Find("PlateLeft")->GetGameObject() : nullptr;
  ASSERT_NE(plate, nullptr);
  EXPECT_TRUE(plate->ActiveSelf());
  view->OnDialogTap();
  view->OnDialogTap();
  EXPECT_FALSE(hale->GetGameObject().ActiveSelf());
  EXPECT_TRUE(pemberton->GetGameObject().ActiveSelf());
  EXPECT_EQ(pemberton->GetTransform().Parent()->GetGameObject().Name(), "HeroRight");
  // The plate belongs to a side and goes when the speaker changes to the other one.
  EXPECT_FALSE(plate->ActiveSelf());
}

TEST_F(DialogTest, APictureOfALineShowsThePanelTheNamePlateAndTheSpeaker) {
  platform::Presenter presenter(*engine, nullptr);
  DialogView* view = Show(ThreeLines());
  ASSERT_NE(view, nullptr);
  // Lets the view and its first line finish appearing, since colours are compared below and a
  // half-faded panel would miss the limits.
  Frames(40);
  auto sdl = platform::SdlRenderer::Offscreen(540, 960);
  ASSERT_NE(sdl, nullptr);
  presenter.SetRenderer(sdl.get());
  presenter.DrawNow();
  // The renderer is declared after the presenter and so destroyed before it. Taking it back here
  // keeps the presenter from holding a dead pointer.
  presenter.SetRenderer(nullptr);
  std::vector<uint8_t> rgba;
  int w = 0;
  int h = 0;
  ASSERT_TRUE(sdl->ReadPixels(rgba, w, h));
  // Count takes two corners and a test for a pixel. The panel's area is 460 × 200 = 92000 pixels,
  // so asking for 40000 leaves room for the text on it.
  const platform::testing::Pixels px(std::move(rgba), w, h);
  using platform::testing::Rgba;
  // The cream speech panel along the bottom.
  EXPECT_GT(px.Count(40, 700, 500, 900, [](const Rgba& p) { return p.r > 225 && p.g > 215 && p.b > 200; }), 40000);
  // The blue name plate on the speaker's side (left); the two plates share the middle.
  EXPECT_GT(px.Count(40, 645, 230, 690, [](const Rgba& p) { return p.b > 150 && p.r < 110; }), 3000);
  // The right half of the same strip, 210 × 45 = 9450 pixels, must have almost no blue, because
  // nobody on that side is speaking.
  EXPECT_LT(px.Count(310, 645, 520, 690, [](const Rgba& p) { return p.b > 150 && p.r < 110; }), 100);
  // The inspector's skin-coloured head in the left slot.
  EXPECT_GT(px.Count(60, 280, 260, 460, [](const Rgba& p) { return p.r > 220 && p.g > 170 && p.g < 225 && p.b > 130 && p.b < 190; }), 3000);
}

TEST_F(DialogTest, CmdShowDialogWaitsForItsDialog) {
  Executor executor("test");
  executor.AddCommand(std::make_unique<CmdShowDialog>(ThreeLines()));
  // The command ran when it was added: the view is there without a frame in between.
  DialogView* view = CurrentDialogView();
  ASSERT_NE(view, nullptr);
  for (int i = 0; i < 6; ++i) view->OnDialogTap();
  bool after = false;
  // Queued while the dialog is still hiding. The command ahead of it ends when the dialog has been
  // shown, not at the last tap.
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([&] { after = true; }));
  EXPECT_FALSE(after);
  Frames(40);
  EXPECT_TRUE(after);
}

// --- Backgrounds and the text effect ---

class DialogBackgroundTest : public testing::StoryWorld {
 protected:
  void SetUp() override {
    StoryWorld::SetUp();
    MapWithBound(-20.f, 20.f);
    platform::GameObject* o = platform::Instantiate(platform::TemplateRef("story/DialogBackground").Get(), nullptr);
    ASSERT_NE(o, nullptr);
    background = o->GetComponent<DialogBackground>();
    Frames(1);
  }
  // A request for n pictures. The same marker is repeated because only the number matters for
  // reuse.
  static EvCreateDialogBackgrounds Markers(int n) {
    EvCreateDialogBackgrounds ev;
    ev.blurBack = true;
    for (int i = 0; i < n; ++i) ev.cameraMarkers.push_back({CameraMarkerID::Marker01, 0.f});
    return ev;
  }
  DialogBackground* background = nullptr;
};

TEST_F(DialogBackgroundTest, ThreeThenTwoMarkersReuseThePicturesAndFourMakeNewOnes) {
  EventManager::Broadcast(Markers(3));
  EXPECT_EQ(background->PicturesMade(), 3);
  // A copy of the list, to compare with after the next request.
  const auto first = background->Sprites();
  EventManager::Broadcast(Markers(2));
  // Two pictures fit into the three that exist, so nothing is made and the list stays as it was.
  EXPECT_EQ(background->PicturesMade(), 3);
  EXPECT_EQ(background->Sprites(), first);
  EventManager::Broadcast(Markers(4));
  // 3 + 4 = 7: a request that does not fit replaces the whole set instead of adding the one that
  // is short.
  EXPECT_EQ(background->PicturesMade(), 7);
  EXPECT_EQ(background->PicturesCount(), 4u);
}

TEST_F(DialogBackgroundTest, ACaptureRestoresTheScrollAndWarnsWithoutABlurOnTheCamera) {
  EventManager::Broadcast(EvSetLocationScroll{0.25f});
  SyncLocationScroll before;
  EventManager::SyncBroadcast(before);
  // Far from the current place, so the capture has to move the camera. Centred on 8 the scroll
  // would read about 0.74, and a missing restore could not pass for 0.25.
  Marker(CameraMarkerID::Marker01, 8.f);
  EventManager::Broadcast(Markers(1));
  SyncLocationScroll after;
  EventManager::SyncBroadcast(after);
  EXPECT_FLOAT_EQ(after.value, before.value);
  EXPECT_TRUE(log.Contains("no blur effect"));
  // Index -1 stands for a custom picture, and none is named, so there is nothing to switch to and
  // a warning is logged.
  EventManager::Broadcast(EvSwitchDialogBackground{-1, {}});
  EXPECT_TRUE(log.Contains("Invalid sprite index -1 or empty custom sprite. Cannot switch back."));
}

class TextEffectTest : public testing::StoryWorld {
 protected:
  void SetUp() override {
    StoryWorld::SetUp();
    platform::GameObject* o = platform::GameObject::Create("Text");
    auto* animator = o->AddComponent<platform::Animator>();
    animator->SetController(platform::AnimatorController::Load("dialog_text"));
    effect = o->AddComponent<DialogTextFadeEffect>();
    // Collects each key the effect hands to its text, which shows when the shown text is really
    // replaced.
    effect->text.AddListener([this](const std::string& key) { keys.push_back(key); });
  }
  DialogTextFadeEffect* effect = nullptr;
  std::vector<std::string> keys;
};

TEST_F(TextEffectTest, TheSameTextOrAnEmptyOneCallsBackAtOnce) {
  int calls = 0;
  effect->PlayEffect("story_TUT_1_begin_1", [&] { ++calls; });
  // A new text calls back only when its fade has ended, which the 60 frames below cover.
  EXPECT_EQ(calls, 0);
  Frames(60);
  EXPECT_EQ(calls, 1);
  effect->PlayEffect("story_TUT_1_begin_1", [&] { ++calls; });
  // The text is already shown, so there is no fade to wait for. The callback still has to come, or
  // a dialog with the same line twice would get stuck.
  EXPECT_EQ(calls, 2);
  effect->PlayEffect("", [&] { ++calls; });
  EXPECT_EQ(calls, 3);
  // Three calls but two keys: the repeated text was not set again, the empty one was.
  EXPECT_EQ(keys, (std::vector<std::string>{"story_TUT_1_begin_1", ""}));
}

TEST_F(TextEffectTest, ATapDuringTheFadeCallsBackOnceAndTheEndFindsNothing) {
  int calls = 0;
  effect->PlayEffect("story_TUT_1_begin_2", [&] { ++calls; });
  // Well inside the fade, so the callback is still pending when the tap comes.
  Frames(5);
  effect->OnTapScreen();
  EXPECT_EQ(calls, 1);
  Frames(60);
  // The tap has used up the callback. When the animation reaches its own end there is none left,
  // so the dialog is not told twice.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(effect->HasPending());
}

}  // namespace
}  // namespace tc
