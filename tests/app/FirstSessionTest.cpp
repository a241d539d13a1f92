#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ShellWorld.h"
#include "app/Headless.h"
#include "app/HeadlessPlay.h"
#include "app/HeadlessTutorial.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/Dialog.h"
#include "gameplay/story/Pin.h"
#include "gameplay/story/StoryEvents.h"
#include "gameplay/story/TutorialView.h"
#include "platform/engine/Random.h"
#include "ui/Window.h"

namespace tc {
namespace {

// A new player's first minutes as the game ships them, through taps and the back key only:
// Play, the opening dialog read by tapping its panel, the welcome, the pin's step with its
// ring on the first pin and tapped through its hole, the first level won and its results,
// back to the map.
class FirstSessionTest : public testing::ShellWorld {
 protected:
  void TearDown() override {
    EventManager::Unsubscribe<EvTutorialStepActivated>(this, this);
    EventManager::Unsubscribe<EvTutorialCompleted>(this, this);
    EventManager::Unsubscribe<EvLevelStarted>(this, this);
    EventManager::Unsubscribe<EvLevelCompleted>(this, this);
    EventManager::Unsubscribe<EvPromoteStoryLine>(this, this);
    shipped.reset();
    platform::Random::SetCurrent(previousRandom_);
    ShellWorld::TearDown();
  }

  static Window* Top() {
    SyncGetTopWindow top;
    return EventManager::SyncBroadcast(top).window;
  }
  static TutorialView* View() { return platform::FindObjectOfType<TutorialView>(); }
  static bool StepSettled() { return View() && View()->Visible() && View()->Settled(); }
  // A frame with nobody's hand on the screen.
  void Step() { engine->Frame(1.f / 60.f); }
  template <class F>
  bool StepUntil(F done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) Step();
    return done();
  }

  // A new profile from Play through the opening dialog, read by tapping its panel, to the
  // welcome on the map.
  void PlayToTheWelcome() {
    BootToMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    shipped.emplace(GameConfigController::LoadBuiltIn());
    tutorialsAway.reset();  // a new player meets them
    EventManager::Subscribe<EvTutorialStepActivated>(this, this, [this](const EvTutorialStepActivated& e) {
      SyncGameState state;
      SyncWindowsQueueState windows;
      steps.push_back(e.trackingName + (EventManager::SyncBroadcast(state).isLocation ? " on the map" : "") +
                      (EventManager::SyncBroadcast(windows).isEmpty ? ", nothing open" : ", over a window"));
    });
    EventManager::Subscribe<EvTutorialCompleted>(this, this, [this](const EvTutorialCompleted& e) {
      completed.push_back(ToString(e.id));
    });
    EventManager::Subscribe<EvLevelStarted>(this, this, [this](const EvLevelStarted& e) { started.push_back(e.id); });
    EventManager::Subscribe<EvLevelCompleted>(this, this, [this](const EvLevelCompleted& e) { results.push_back(e); });
    EventManager::Subscribe<EvPromoteStoryLine>(this, this, [this](const EvPromoteStoryLine& e) {
      if (e.state.type == StoryPointType::ChapterBegin && !e.state.shown) opening.push_back(e.state);
    });

    Tap("MainMenu/Play");

    // The opening dialog: each line goes on with a tap on its panel, the text's own box.
    ASSERT_TRUE(StepUntil([] { return CurrentDialogView() != nullptr; }, 3000)) << timeline.Dump();
    const platform::WeakRef<DialogView> dialog(CurrentDialogView());
    int taps = 0;
    for (int i = 0; i < 3000 && dialog; ++i) {
      DialogView* view = dialog.Get();
      if (view->CurrentState() != DialogView::State::Idle) {
        Step();
        continue;
      }
      const size_t before = opening.size();
      Tap(*view, "Panel");
      ++taps;
      if (dialog && dialog.Get()->CurrentState() != DialogView::State::Complete &&
          dialog.Get()->CurrentState() != DialogView::State::Destroyed) {
        ASSERT_EQ(opening.size(), before + 1) << "a tap on the panel reads the next line";
      }
    }
    ASSERT_FALSE(dialog) << "the dialog closes after its last line";
    // Its four lines, each read: three taps go on, the fourth closes it.
    EXPECT_EQ(taps, 4);
    ASSERT_GE(opening.size(), 4u);
    for (int32_t line = 0; line < 4; ++line) EXPECT_EQ(opening[static_cast<size_t>(line)].storyObjectStep, line);

    // The welcome: a tap ends it. It has no fader, so the tap on its bubble goes on to the map
    // below as well, as the step means it to.
    ASSERT_TRUE(StepUntil([&] { return !steps.empty() && StepSettled(); }, 3000)) << timeline.Dump();
    EXPECT_EQ(steps.back(), "tutorial_Welcome_step_1 on the map, nothing open");
  }

  std::optional<ScopedGameConfig> shipped;
  std::vector<std::string> steps;  // "tutorial_Pin_step_1 on the map, nothing open"
  std::vector<std::string> completed;
  std::vector<LevelId> started;
  std::vector<EvLevelCompleted> results;
  std::vector<StoryLineState> opening;
  platform::Random random_{1};
  platform::Random* previousRandom_ = platform::Random::SetCurrent(&random_);
};

TEST_F(FirstSessionTest, PlayTheOpeningTheMapsTutorialsAndTheFirstLevelBackToTheMap) {
  PlayToTheWelcome();
  if (HasFatalFailure()) return;
  platform::ScreenRect bubble;
  ASSERT_TRUE(platform::DrawnRect(*View()->textEffect.Resolve(*View()), bubble));
  platform::TapDriver(*engine).TapAt(bubble.Center());
  ASSERT_TRUE(StepUntil([&] { return !completed.empty(); }, 600));
  EXPECT_EQ(completed.back(), "Welcome");

  // The pin's step follows on the map at once, its ring on the first pin; a tap through the
  // ring opens the pin's window.
  ASSERT_TRUE(StepUntil([&] { return steps.size() == 2 && StepSettled(); }, 600))
      << "the pin's step did not follow the welcome\n" << timeline.Dump();
  EXPECT_EQ(steps.back(), "tutorial_Pin_step_1 on the map, nothing open");
  SyncPin firstPin(LevelId(CaseId::TUT, 0));
  ASSERT_NE(EventManager::SyncBroadcast(firstPin).pin, nullptr);
  ASSERT_EQ(View()->Fader()->Masks().size(), 1u);
  TutorialMask* ring = View()->Fader()->Masks().front().Get();
  ASSERT_NE(ring, nullptr);
  // The service's screens come over the map as it is entered: closed first, as a player does.
  TapThroughEntryScreens();
  if (HasFatalFailure()) return;
  platform::CanvasLayout::Update();
  platform::ScreenRect pinRect;
  ASSERT_TRUE(platform::DrawnRect(firstPin.pin->GetGameObject(), pinRect));
  const platform::ScreenRect ringRect = ring->GetComponent<platform::RectTransform>()->WorldRect();
  EXPECT_TRUE(ringRect.Contains(pinRect.Center()))
      << "the ring at " << ringRect.x << "," << ringRect.y << " misses the pin at " << pinRect.x << "," << pinRect.y;
  Tap(&ring->GetGameObject());
  for (int i = 0; i < 600 && !(Top() && Top()->id == WindowID::PreLevel && Top()->Opened()); ++i) Frames(1);
  ASSERT_NE(Top(), nullptr) << timeline.Dump();
  ASSERT_EQ(Top()->id, WindowID::PreLevel);
  EXPECT_EQ(completed.back(), "Pin");
  Tap(*Top(), "Panel/Play");

  // The first level: each tutorial step done as it asks, the rest played by auto-play.
  TutorialTapper tapper(*engine, false);
  AutoPlayer autoplay(*engine, false);
  autoplay.hold = [] { return TutorialTapper::StepShowing(); };
  for (int i = 0; i < 6000 && started.empty(); ++i) Frames(1);
  ASSERT_EQ(started, std::vector<LevelId>{LevelId(CaseId::TUT, 0)}) << timeline.Dump();
  autoplay.LevelStarted();
  for (int i = 0; i < 40000 && results.empty(); ++i) {
    Frames(1);
    tapper.Frame();
  }
  ASSERT_EQ(results.size(), 1u) << timeline.Dump();
  EXPECT_FALSE(results[0].stats.levelFailed);

  // The results go on to the map, where the story after the first win plays (what it opens is
  // answered too) and the next pin opens its window by itself; its close leaves the map.
  for (int i = 0; i < 3000 && !(Top() && Top()->id == WindowID::LevelResults && Top()->Opened()); ++i) {
    Frames(1);
  }
  ASSERT_NE(Top(), nullptr) << timeline.Dump();
  ASSERT_EQ(Top()->id, WindowID::LevelResults);
  Tap(*Top(), "Panel/Continue");
  std::vector<platform::WeakRef<Window>> answered;
  for (int i = 0; i < 6000 && !(Top() && Top()->id == WindowID::PreLevel && Top()->Opened()); ++i) {
    Frames(1);
    tapper.Frame();
    AnswerWindows(*engine, answered, false);
  }
  ASSERT_NE(Top(), nullptr) << timeline.Dump();
  ASSERT_EQ(Top()->id, WindowID::PreLevel);
  Tap(*Top(), "Panel/Close");
  for (int i = 0; i < 600 && !(MapIsUp() && !Top()); ++i) Frames(1);
  EXPECT_TRUE(MapIsUp()) << timeline.Dump();
  EXPECT_EQ(Top(), nullptr) << (Top() ? ToString(Top()->id) : "");
  SyncLevelStats next;
  next.levelId = LevelId(CaseId::TUT, 1);
  EXPECT_TRUE(EventManager::SyncBroadcast(next).isCurrent) << "the second pin is the player's next";
  EXPECT_EQ(results.size(), 1u);
}

// A window opened while the welcome is up, before the pin's step has come: the step waits for
// the map instead of covering the window (with a ring that opens nothing); closed by the back
// key, the window gives the map back to it.
class PinStepWaitTest : public FirstSessionTest {
 protected:
  void ExpectTheStepToWaitFor(WindowID id) {
    ASSERT_TRUE(StepUntil([id] { return Top() && Top()->id == id && Top()->Opened(); }, 600))
        << timeline.Dump();
    Frames(600);
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->id, id);
    EXPECT_FALSE(View() && View()->Visible()) << "a step is up over " << ToString(id);
    EXPECT_FALSE(timeline.Contains("Prelevel window not found")) << timeline.Dump();

    platform::TapDriver(*engine).Back();
    ASSERT_TRUE(StepUntil([&] { return !Top() && StepSettled(); }, 600)) << timeline.Dump();
    EXPECT_EQ(steps.back(), "tutorial_Pin_step_1 on the map, nothing open");
  }
};

TEST_F(PinStepWaitTest, APinTappedBeforeItsStepOpensItsWindowAndTheStepStaysAway) {
  PlayToTheWelcome();
  if (HasFatalFailure()) return;
  SyncPin firstPin(LevelId(CaseId::TUT, 0));
  ASSERT_NE(EventManager::SyncBroadcast(firstPin).pin, nullptr);
  Tap(&firstPin.pin->GetGameObject());
  ExpectTheStepToWaitFor(WindowID::PreLevel);
}

TEST_F(PinStepWaitTest, TheShopOpenedDuringTheWelcomeKeepsThePinStepAwayUntilItCloses) {
  PlayToTheWelcome();
  if (HasFatalFailure()) return;
  Tap("LocationHUD/Bottom/Content/Buttons/LocationHUDBottom/Shop");
  ExpectTheStepToWaitFor(WindowID::Shop);
}

}  // namespace
}  // namespace tc
