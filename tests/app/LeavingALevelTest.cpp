#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ShellWorld.h"
#include "app/Headless.h"
#include "app/HeadlessPlay.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/story/Pin.h"
#include "ui/Window.h"

namespace tc {
namespace {

// A player leaves a level the ways the game offers, through taps and the back key only, on the
// shipped data: from the pause window, and when a timed level runs out with no coins to buy
// more time.
class LeavingALevelTest : public testing::ShellWorld {
 protected:
  void TearDown() override {
    shipped.reset();
    EventManager::Unsubscribe<EvLevelStarted>(this, this);
    EventManager::Unsubscribe<EvLevelCompleted>(this, this);
    ShellWorld::TearDown();
  }

  static Window* Top() {
    SyncGetTopWindow top;
    return EventManager::SyncBroadcast(top).window;
  }
  // The newest window, once it has opened and takes taps; null when `id` is not it by then.
  Window* WaitForWindow(WindowID id, int frames = 1200) {
    for (int i = 0; i < frames; ++i) {
      Window* w = Top();
      if (w && w->id == id && w->Opened() && !w->Closed()) return w;
      Frames(1);
    }
    ADD_FAILURE() << ToString(id) << " did not open; top: " << (Top() ? ToString(Top()->id) : "none")
                  << "\n" << timeline.Dump();
    return nullptr;
  }
  static int32_t Balance(ConsumableType type) {
    SyncConsumable held(type);
    return EventManager::SyncBroadcast(held).count;
  }

  // A new player's first map with the tutorials' levels before `index` won, so that level's pin
  // is the current one; then its pin tapped and its pre-level window's Play.
  void StartLevel(int32_t index, bool skipChoreographies = true) {
    BootToMainMenu();
    if (HasFatalFailure()) return;
    shipped.emplace(GameConfigController::LoadBuiltIn());
    EventManager::Subscribe<EvLevelStarted>(this, this, [this](const EvLevelStarted& e) { started.push_back(e.id); });
    EventManager::Subscribe<EvLevelCompleted>(this, this, [this](const EvLevelCompleted& e) { results.push_back(e); });
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, skipChoreographies});
    RecordWins(CaseId::TUT, 0, index);
    const int screensBefore = entryScreens->Completed();
    Tap("MainMenu/Play");
    // What the map opens with is answered as a player does: a new trail's notice is closed.
    std::vector<platform::WeakRef<Window>> answered;
    for (int i = 0; i < 3000 && !(MapIsUp() && !Top()); ++i) {
      Frames(1);
      AnswerWindows(*engine, answered, false);
    }
    ASSERT_TRUE(MapIsUp()) << timeline.Dump();
    TapThroughEntryScreens(screensBefore);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Top(), nullptr) << ToString(Top()->id);
    SyncPin pin(LevelId(CaseId::TUT, index));
    ASSERT_NE(EventManager::SyncBroadcast(pin).pin, nullptr);
    SwipeUntilShown(&pin.pin->GetGameObject());
    Tap(&pin.pin->GetGameObject());
    Window* preLevel = WaitForWindow(WindowID::PreLevel);
    ASSERT_NE(preLevel, nullptr);
    Tap(*preLevel, "Panel/Play");
    for (int i = 0; i < 3000 && started.empty(); ++i) Frames(1);
    ASSERT_EQ(started, std::vector<LevelId>{LevelId(CaseId::TUT, index)}) << timeline.Dump();
    for (int i = 0; i < 600 && Locked(Mode::PlayerInputLocked); ++i) Frames(1);
  }
  // The failed window's way to the map.
  void LeaveThroughTheFailedWindow(LevelFailReason reason) {
    Window* failed = WaitForWindow(WindowID::LevelFailed);
    ASSERT_NE(failed, nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].stats.levelFailed);
    EXPECT_EQ(results[0].failReason, reason);
    Tap(*failed, "Panel/Map");
    for (int i = 0; i < 3000 && !(MapIsUp() && !Top()); ++i) Frames(1);
    EXPECT_TRUE(MapIsUp()) << timeline.Dump();
    EXPECT_EQ(Top(), nullptr) << ToString(Top()->id);
    EXPECT_EQ(results.size(), 1u) << "the level is not played again";
  }

  std::optional<ScopedGameConfig> shipped;
  std::vector<LevelId> started;
  std::vector<EvLevelCompleted> results;
};

TEST_F(LeavingALevelTest, TheBackKeyPausesAndLeaveAsksFirstThenTheLevelIsLost) {
  StartLevel(0);
  if (HasFatalFailure()) return;
  Back();
  Window* pause = WaitForWindow(WindowID::Pause);
  ASSERT_NE(pause, nullptr);
  // Keep playing closes the question and leaves the pause window as it was.
  Tap(*pause, "Panel/Leave");
  Window* confirm = WaitForWindow(WindowID::ExitLevelConfirmation);
  ASSERT_NE(confirm, nullptr);
  Tap(*confirm, "Panel/Stay");
  pause = WaitForWindow(WindowID::Pause);
  ASSERT_NE(pause, nullptr);
  EXPECT_TRUE(results.empty());
  Tap(*pause, "Panel/Leave");
  confirm = WaitForWindow(WindowID::ExitLevelConfirmation);
  ASSERT_NE(confirm, nullptr);
  Tap(*confirm, "Panel/Leave");
  LeaveThroughTheFailedWindow(LevelFailReason::Quit);
}

TEST_F(LeavingALevelTest, OutOfTimeWithNoCoinsIsGivenUpAndLeftThroughTheFailedWindow) {
  StartLevel(3);  // TUT-004 runs on a clock
  if (HasFatalFailure()) return;
  EvSpendConsumable spend;
  spend.type = ConsumableType::Coins;
  spend.count = Balance(ConsumableType::Coins);
  spend.info = TransactionInfo(PlayerDataUpdateReason::None, PlayerDataUpdateLocation::Cheat);
  EventManager::Broadcast(std::move(spend));
  Frames(10);
  ASSERT_EQ(Balance(ConsumableType::Coins), 0);
  // The clock runs down while nobody plays.
  Window* outOfTime = nullptr;
  for (int i = 0; i < 2000 && !outOfTime; ++i) {
    Frames(1, 0.25f);
    if (Window* w = Top(); w && w->id == WindowID::OutOfTime && w->Opened()) outOfTime = w;
  }
  ASSERT_NE(outOfTime, nullptr) << timeline.Dump();
  // More time costs coins the player does not have: the coins' window says so, and goes with
  // the back key, leaving the question open.
  Tap(*outOfTime, "Panel/Buy");
  Window* noCoins = WaitForWindow(WindowID::NoCoins);
  ASSERT_NE(noCoins, nullptr);
  Back();
  outOfTime = WaitForWindow(WindowID::OutOfTime);
  ASSERT_NE(outOfTime, nullptr);
  EXPECT_TRUE(results.empty());
  Tap(*outOfTime, "Panel/GiveUp");
  LeaveThroughTheFailedWindow(LevelFailReason::OutOfTime);
}

// Each window of a level's end takes the back key as its template says: the out-of-time and
// out-of-moves questions give the level up, the failed window goes to the map.
TEST_F(LeavingALevelTest, TheBackKeyOnTheOutOfTimeQuestionGivesTheLevelUp) {
  StartLevel(3);
  if (HasFatalFailure()) return;
  for (int i = 0; i < 2000 && !(Top() && Top()->id == WindowID::OutOfTime && Top()->Opened()); ++i) {
    Frames(1, 0.25f);
  }
  ASSERT_NE(WaitForWindow(WindowID::OutOfTime), nullptr);
  Back();
  ASSERT_NE(WaitForWindow(WindowID::LevelFailed), nullptr);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].failReason, LevelFailReason::OutOfTime);
  Back();
  for (int i = 0; i < 3000 && !(MapIsUp() && !Top()); ++i) Frames(1);
  EXPECT_TRUE(MapIsUp()) << timeline.Dump();
}

// With no free pair left the out-of-moves question offers a shuffle or gives up; both its Give
// up and the back key lose the level. The question comes once the player is past the second
// tutorial level, and not while choreographies are skipped.
TEST_F(LeavingALevelTest, OutOfMovesIsGivenUpByItsGiveUp) {
  StartLevel(3, false);
  if (HasFatalFailure()) return;
  // The field's checker finds no free pair.
  EventManager::Broadcast(EvOutOfMoves{});
  Window* outOfMoves = WaitForWindow(WindowID::OutOfMoves);
  ASSERT_NE(outOfMoves, nullptr);
  EXPECT_TRUE(results.empty());
  Tap(*outOfMoves, "Panel/GiveUp");
  LeaveThroughTheFailedWindow(LevelFailReason::OutOfMoves);
}

TEST_F(LeavingALevelTest, OutOfMovesIsGivenUpByTheBackKey) {
  StartLevel(3, false);
  if (HasFatalFailure()) return;
  EventManager::Broadcast(EvOutOfMoves{});
  ASSERT_NE(WaitForWindow(WindowID::OutOfMoves), nullptr);
  Back();
  LeaveThroughTheFailedWindow(LevelFailReason::OutOfMoves);
}

}  // namespace
}  // namespace tc
