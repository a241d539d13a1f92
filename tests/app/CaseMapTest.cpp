/*
 * Plays a new profile from the main menu through a won level and back to the map, then checks
 * which pins changed, where the camera rests, which windows opened and whether the top bars
 * returned. The tests act through broadcast events and taps, and read the result back through Sync
 * requests, whose answers are filled in during the broadcast. Time passes in capped loops of
 * Frames(1), so a flow that stalls ends the wait and shows up in a later check instead of hanging
 * the run. Handlers capture locals by reference, so they are unsubscribed before those locals go.
 */
#include <gtest/gtest.h>

#include "ShellWorld.h"
#include "app/Headless.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/profile/TutorialEvents.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/story/Pin.h"
#include "platform/engine/Camera.h"
#include "platform/present/Widgets.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/Executor.h"
#include "ui/CmdWindow.h"
#include "ui/UIVisibilityController.h"
#include "ui/Window.h"
#include "ui/windows/LevelWindows.h"

namespace tc {
namespace {

// The case map around the first levels of a new profile.
class CaseMapTest : public testing::ShellWorld {
 protected:
  // Level indices count from zero while the level names count from one: index 0 is TUT-001 and
  // index 1 is TUT-002.
  static Pin* PinOf(int index) {
    SyncPin r(LevelId(CaseId::TUT, index));
    return EventManager::SyncBroadcast(r).pin;
  }
  // Null stands for two cases, no pin for the index and a pin whose view is not a LevelPin.
  static LevelPin* ViewOf(int index) {
    Pin* pin = PinOf(index);
    return pin ? dynamic_cast<LevelPin*>(pin->View()) : nullptr;
  }
  // Accepts whatever window it is offered, so it suits flows where the choice does not matter. A
  // test that must leave some windows open passes its own predicate to DismissFirst.
  void CloseOpenWindows() {
    DismissFirst([](Window&) { return true; });
  }
  // Asks for Window objects without looking at whether they are closed, so a closed window that
  // can still be found counts as one.
  static bool NoWindow() { return platform::FindObjectsOfType<Window>().empty(); }
  // Wins the current level at once and follows the flow back to the map, closing each window
  // as the player would.
  void WinAndComeBack() {
    // The address of each counter is the second half of its subscription key. The checks in this
    // method are EXPECT for a reason: an ASSERT would return before the unsubscribes and leave
    // handlers writing to dead locals.
    int started = 0;
    int completed = 0;
    EventManager::Subscribe<EvLevelStarted>(this, &started, [&](const EvLevelStarted&) { ++started; });
    EventManager::Subscribe<EvLevelCompleted>(this, &completed, [&](const EvLevelCompleted&) { ++completed; });
    // A start opens the map first, with the story of the chapter's beginning.
    for (int i = 0; i < 3000 && !(MapIsUp() && !Locked(Mode::PlayerInputLocked)); ++i) {
      // The map being up is not enough to go on, as input may still be locked. Windows are
      // therefore closed on every pass until both conditions hold.
      CloseOpenWindows();
      Frames(1);
    }
    EventManager::Broadcast(EvSwitchToGameMode{});
    for (int i = 0; i < 3000 && started == 0; ++i) {
      CloseOpenWindows();
      Frames(1);
    }
    EXPECT_EQ(started, 1) << timeline.Dump();
    // The completion is sent once the started level has released input, or after 600 frames at the
    // latest.
    for (int i = 0; i < 600 && Locked(Mode::PlayerInputLocked); ++i) Frames(1);
    // Ends the level by event as a win, so no tiles have to be played.
    EventManager::Broadcast(EvStartLevelCompletion{true, LevelFailReason::None});
    for (int i = 0; i < 3000 && completed == 0; ++i) Frames(1);
    EXPECT_EQ(completed, 1);
    // The map can be up while windows still lie over it, so the way back counts as finished when
    // both conditions hold in the same frame.
    for (int i = 0; i < 5000 && !(MapIsUp() && NoWindow()); ++i) {
      CloseOpenWindows();
      Frames(1);
    }
    EXPECT_TRUE(MapIsUp() && NoWindow()) << timeline.Dump();
    EventManager::Unsubscribe<EvLevelStarted>(this, &started);
    EventManager::Unsubscribe<EvLevelCompleted>(this, &completed);
  }
};

// Here the level is played out by autoplay, and the windows after it are closed selectively, so
// that the order can be checked: stars window, end of the story point, then the next pin's
// pre-level window.
TEST_F(CaseMapTest, AFirstWinComesBackToTheMapWhereTheNextPinUnlocksAndOpens) {
  BootToMainMenu();
  // A failed ASSERT inside a helper leaves just that helper, so the test has to stop itself.
  if (HasFatalFailure()) return;
  ScopedGameConfig builtIn(GameConfigController::LoadBuiltIn());
  bool started = false;
  std::vector<EvLevelCompleted> completed;
  std::vector<EvPreLevelWindowOpened> preLevel;
  EventManager::Subscribe<EvLevelStarted>(this, this, [&](const EvLevelStarted&) { started = true; });
  EventManager::Subscribe<EvLevelCompleted>(this, this, [&](const EvLevelCompleted& e) { completed.push_back(e); });
  EventManager::Subscribe<EvPreLevelWindowOpened>(this, this,
                                                  [&](const EvPreLevelWindowOpened& e) { preLevel.push_back(e); });
  EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
  Tap("MainMenu/Play");
  ASSERT_TRUE(PlayCurrentPin(2400, [&] { return started; })) << "the first pin starts TUT-001";
  // Without this the wait for the next pin's window below would find the vector filled and end at
  // once.
  preLevel.clear();  // the first pin's own
  for (int i = 0; i < 600 && Locked(Mode::PlayerInputLocked); ++i) Frames(1);
  EventManager::Broadcast(EvAutoPlay{});
  for (int i = 0; i < 20000 && completed.empty(); ++i) Frames(1);
  ASSERT_EQ(completed.size(), 1u);
  ASSERT_FALSE(completed[0].stats.levelFailed);
  // The player goes on from the results window and from the stars window the story opens
  // after the first win's cut scene.
  int starsWindows = 0;
  // Dismisses two kinds of window and leaves the rest alone, so the pre-level window stays open
  // once it comes and its event ends the loop.
  for (int i = 0; i < 2000 && preLevel.empty(); ++i) {
    DismissFirst([&](Window& window) {
      const bool dismissed = window.id == WindowID::LevelResults || window.id == WindowID::StarsInfo;
      if (dismissed && window.id == WindowID::StarsInfo) {
        ++starsWindows;
        // The map goes on only once the player has closed it.
        EXPECT_TRUE(preLevel.empty());
        EXPECT_EQ(timeline.Count("milestone TUT-001_OnMapAfterLevel_story_point_completed"), 0);
      }
      return dismissed;
    });
    Frames(1);
  }
  ASSERT_EQ(preLevel.size(), 1u) << "the next pin opened the pre-level window" << timeline.Dump();
  EXPECT_EQ(starsWindows, 1) << "the story after the first win shows the stars";
  timeline.ExpectInOrder({"milestone TUT-001_OnMapAfterLevel_story_point_started",
                          "milestone TUT-001_OnMapAfterLevel_story_point_completed"});

  SyncGameState state;
  EXPECT_TRUE(EventManager::SyncBroadcast(state).isLocation);
  ASSERT_NE(ViewOf(1), nullptr);
  // The win leaves the three pins as follows: 0 is open with at least one star, 1 has just opened,
  // and 2 stays locked because one win opens one pin.
  EXPECT_EQ(ViewOf(0)->State(), PinState::Idle);
  EXPECT_GE(ViewOf(0)->StarsCount(), 1);
  EXPECT_EQ(ViewOf(1)->State(), PinState::Idle) << "TUT-002 unlocked";
  EXPECT_EQ(ViewOf(2)->State(), PinState::Locked);
  const float pin2 = PinOf(1)->GetTransform().Position().x;
  EXPECT_NEAR(platform::Camera::Main()->GetTransform().Position().x, pin2, 0.05f) << "the camera ends on pin 2";
  SyncCurrentLevel current;
  // The current level has moved on to TUT-002 without a tap on its pin.
  EXPECT_EQ(EventManager::SyncBroadcast(current).levelId, LevelId(CaseId::TUT, 1));
  EventManager::Unsubscribe<EvLevelStarted>(this, this);
  EventManager::Unsubscribe<EvLevelCompleted>(this, this);
  EventManager::Unsubscribe<EvPreLevelWindowOpened>(this, this);
}

// A level won before only refreshes its pin when it is won again: the camera stays, the next pin
// is not unlocked again and nothing opens by itself.
TEST_F(CaseMapTest, ALaterWinOnlyRefreshesItsPin) {
  BootToMainMenu();
  if (HasFatalFailure()) return;
  ScopedGameConfig builtIn(GameConfigController::LoadBuiltIn());
  EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
  Tap("MainMenu/Play");
  // This first win takes TUT-001 and unlocks TUT-002, which makes the second run below a repeat.
  WinAndComeBack();
  if (HasFatalFailure()) return;
  ASSERT_NE(ViewOf(1), nullptr);
  ASSERT_EQ(ViewOf(1)->State(), PinState::Idle) << "the first win unlocked TUT-002";
  // Gives late effects of the first win time to pass before the handlers and the camera reading
  // below are set up.
  Frames(120);

  std::vector<LevelId> updated;
  int touched = 0;
  int preLevel = 0;
  EventManager::Subscribe<EvUpdatePin>(this, &updated, [&](const EvUpdatePin& e) { updated.push_back(e.id); });
  EventManager::Subscribe<EvPinTouched>(this, &touched, [&](const EvPinTouched&) { ++touched; });
  EventManager::Subscribe<EvPreLevelWindowOpened>(this, &preLevel, [&](const EvPreLevelWindowOpened&) { ++preLevel; });
  const float cameraBefore = platform::Camera::Main()->GetTransform().Position().x;
  // The first win moves the current level on to index 1. Without setting it back, the next run
  // would win TUT-002 for the first time and unlock a pin.
  EventManager::Broadcast(EvSetCurrentLevel{LevelId(CaseId::TUT, 0)});
  WinAndComeBack();
  Frames(180);  // longer than the glide and the pause before the next pin would open
  // Comparing the whole list also catches a second refresh of the same pin, not just a refresh of
  // another one.
  EXPECT_EQ(updated, std::vector<LevelId>{LevelId(CaseId::TUT, 0)}) << "only the won pin is refreshed";
  EXPECT_NEAR(platform::Camera::Main()->GetTransform().Position().x, cameraBefore, 1e-3f) << "no glide";
  EXPECT_EQ(touched, 0);
  EXPECT_EQ(preLevel, 0) << "nothing opens by itself";
  EXPECT_EQ(ViewOf(1)->State(), PinState::Idle);
  EXPECT_EQ(ViewOf(2)->State(), PinState::Locked);
  EventManager::Unsubscribe<EvUpdatePin>(this, &updated);
  EventManager::Unsubscribe<EvPinTouched>(this, &touched);
  EventManager::Unsubscribe<EvPreLevelWindowOpened>(this, &preLevel);
}

// The map's top shows the shared lives, keys and coins bars, and at real pace a flow that hides
// the top and shows it again goes on once the bars are back: the bars hear every wish.
TEST_F(CaseMapTest, TheMapsTopBarsComeBackWithTheTopAndHoldNoFlow) {
  BootToMainMenu();
  if (HasFatalFailure()) return;
  EventManager::Broadcast(EvSwitchChapter{CaseId::TUT, 0});
  WaitForChapterMap(CaseId::TUT, 0);
  if (HasFatalFailure()) return;
  for (int i = 0; i < 900 && Locked(Mode::PlayerInputLocked); ++i) Frames(1);
  const std::string barsPath = "LocationHUD/Bars/LocationHUDTop";
  platform::GameObject* barsObject = platform::GameObject::Find(barsPath);
  ASSERT_NE(barsObject, nullptr);
  auto* bars = barsObject->GetComponent<UIVisibilityController>();
  ASSERT_NE(bars, nullptr);
  // Looks the text up afresh on each call and returns a marker when the object or its text is
  // missing, so a lost bar gives a readable mismatch instead of a null dereference.
  auto count = [&](const char* bar) {
    platform::GameObject* o = platform::GameObject::Find(barsPath + "/" + bar + "/Count");
    auto* text = o ? o->GetComponent<platform::Text>() : nullptr;
    return text ? text->GetText() : "<no text>";
  };
  for (int i = 0; i < 120 && bars->Hidden(); ++i) Frames(1);
  EXPECT_FALSE(bars->Hidden()) << "the bars show on the map";
  EXPECT_EQ(count("HeartsBar"), "5");
  EXPECT_EQ(count("KeysBar"), "0");
  // The coins are compared with their own earlier value, while hearts and keys are held to fixed
  // numbers.
  const std::string coins = count("CoinsBar");

  Executor flow("top hidden and back");
  bool back = false;
  flow.AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::LocationHUDTop));
  flow.AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::LocationHUDTop));
  // Runs after the show command has finished, so the flag tells that the flow got past both
  // animations.
  flow.AddCommand(std::make_unique<CmdInvokeAction<>>([&] { back = true; }));
  for (int i = 0; i < 240 && !back; ++i) Frames(1);
  EXPECT_TRUE(back) << "the show waited on bars that missed it";
  EXPECT_FALSE(bars->Hidden());
  // Not being hidden could still mean half faded in; the bars must have reached full visibility.
  EXPECT_EQ(bars->Visibility(), 1.f);
  EXPECT_EQ(count("CoinsBar"), coins);
  // The flag is declared after the flow and so is destroyed before it. Disposing here ends the
  // flow while the captured flag still exists.
  flow.Dispose();
}

}  // namespace
}  // namespace tc
