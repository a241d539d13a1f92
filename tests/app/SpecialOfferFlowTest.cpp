#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ShellWorld.h"
#include "app/ShellEvents.h"
#include "app/Headless.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/SpecialOfferEvents.h"
#include "platform/engine/Engine.h"
#include "ui/Window.h"

namespace tc {
namespace {

// The shipped configuration in the shipped game: the starter pack runs while the player is in
// case KZQ and its window comes after a won level once per period.
class SpecialOfferFlowTest : public testing::ShellWorld {
 protected:
  void EnterKZQ() {
    // The test world's configuration with the shipped chapter of case KZQ and its offers.
    GameConfig withOffers = TestConfig();
    {
      platform::Engine data(TC_DATA_DIR);
      const GameConfig shipped = GameConfigController::LoadBuiltIn();
      withOffers.specialOffers = shipped.specialOffers;
      if (const CaseDesc* kzq = shipped.FindCaseDesc(CaseId::KZQ)) withOffers.cases.push_back(*kzq);
    }
    ASSERT_FALSE(withOffers.specialOffers.empty());
    ASSERT_NE(withOffers.FindCaseDesc(CaseId::KZQ), nullptr);
    builtIn.emplace(withOffers);
    BootToMainMenu();
    if (HasFatalFailure()) return;
    EventManager::Subscribe<EvLevelStarted>(this, this, [&](const EvLevelStarted&) { ++started; });
    EventManager::Subscribe<EvLevelCompleted>(this, this, [&](const EvLevelCompleted&) { ++completed; });
    EventManager::Subscribe<EvWindowOpened>(this, &opened, [&](const EvWindowOpened& e) {
      opened.push_back(ToString(e.id));
    });
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
    EventManager::Broadcast(EvSwitchChapter{CaseId::KZQ, 0});
    bool left = false;
    for (int i = 0; i < 3000 && !MapIsUp(); ++i) {
      // A new player starts in a level: back to the map at once.
      if (started > 0 && !left) {
        left = true;
        EventManager::Broadcast(EvSwitchToLocationSilently{});
      }
      Frames(1);
    }
    ASSERT_TRUE(MapIsUp()) << timeline.Dump();
  }
  void TearDownListeners() {
    EventManager::Unsubscribe<EvLevelStarted>(this, this);
    EventManager::Unsubscribe<EvLevelCompleted>(this, this);
    EventManager::Unsubscribe<EvWindowOpened>(this, &opened);
  }
  // Plays a level to a win and comes back to the map, closing every window but the offer's.
  void Win(int index) {
    SCOPED_TRACE(index);
    const int before = started;
    const int done = completed;
    EventManager::Broadcast(EvSetCurrentLevel{LevelId(CaseId::KZQ, index)});
    EventManager::Broadcast(EvSwitchToGameMode{});
    // The map may still open the next pin's pre-level window by itself: shut it.
    for (int i = 0; i < 3000 && started == before; ++i) {
      CloseWindowsBut(WindowID::None);
      Frames(1);
    }
    ASSERT_GT(started, before) << timeline.Dump();
    EventManager::Broadcast(EvStartLevelCompletion{true, LevelFailReason::None});
    for (int i = 0; i < 3000 && completed == done; ++i) Frames(1);
    ASSERT_GT(completed, done);
    for (int i = 0; i < 3000 && !(MapIsUp() && NoWindowBut(WindowID::StarterPack)); ++i) {
      CloseWindowsBut(WindowID::StarterPack);
      Frames(1);
    }
    Frames(30);
  }
  void CloseWindowsBut(WindowID kept) {
    DismissFirst([kept](Window& w) { return w.id != kept; });
  }
  static bool NoWindowBut(WindowID id) {
    for (Window* w : platform::FindObjectsOfType<Window>()) {
      if (w->id != id) return false;
    }
    return true;
  }
  static Window* OfferWindow() {
    for (Window* w : platform::FindObjectsOfType<Window>()) {
      if (w->id == WindowID::StarterPack && !w->Closed()) return w;
    }
    return nullptr;
  }
  int Shown() const {
    int n = 0;
    for (const auto& name : opened) n += name == "StarterPack";
    return n;
  }
  static SpecialOfferStats Record() {
    SyncSpecialOfferStats r;
    r.id = SpecialOfferId::StarterPack_2_0;
    return *EventManager::SyncBroadcast(r).stats;
  }

  std::optional<ScopedGameConfig> builtIn;
  int started = 0;
  int completed = 0;
  std::vector<std::string> opened;
};

TEST_F(SpecialOfferFlowTest, AfterAWonLevelTheStarterPackOpensOncePerPeriod) {
  EnterKZQ();
  if (HasFatalFailure()) return;
  SyncActiveSpecialOffer active;
  active.id = SpecialOfferId::StarterPack_2_0;
  ASSERT_TRUE(EventManager::SyncBroadcast(active).isActve) << "running in case KZQ";
  EXPECT_FALSE(Record().wasShown);

  Win(0);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Shown(), 1);
  ASSERT_NE(OfferWindow(), nullptr);
  EXPECT_TRUE(Record().wasShown);
  Dismiss(*OfferWindow());
  Frames(30);

  Win(1);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Shown(), 1) << "shown already in this period";

  // Winning KZQ-003 completes the next trigger: a new period, and the window again.
  Win(2);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Record().triggerIndex, 1);
  EXPECT_EQ(Shown(), 2);
  TearDownListeners();
}

}  // namespace
}  // namespace tc
