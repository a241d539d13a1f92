#include <gtest/gtest.h>

#include <vector>

#include "ShellWorld.h"
#include "app/Headless.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Widgets.h"
#include "ui/Window.h"

namespace tc {
namespace {

// The social login and logout restart the game and drop this device's record: the player who
// comes back to the main menu plays the tutorial again from its map.
class RestartPlayTest : public testing::ShellWorld {
 protected:
  void TearDown() override {
    EventManager::Unsubscribe<EvLevelStarted>(this, this);
    ShellWorld::TearDown();
  }
  void PressMenuPlay() {
    platform::GameObject* play = platform::GameObject::Find("MainMenu/Play");
    ASSERT_NE(play, nullptr) << timeline.Dump();
    Tap(play);
  }
  // Closes the notice a restart opens once the loading is over.
  void CloseNotices() {
    DismissFirst([](Window&) { return true; });
  }
};

TEST_F(RestartPlayTest, AfterARestartWithADataResetPlayStartsTheFirstLevelAgain) {
  ScopedGameConfig builtIn(GameConfigController::LoadBuiltIn());
  BootToMainMenu();
  if (HasFatalFailure()) return;
  std::vector<LevelId> started;
  EventManager::Subscribe<EvLevelStarted>(this, this, [&](const EvLevelStarted& e) { started.push_back(e.id); });
  EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
  PressMenuPlay();
  for (int i = 0; i < 1200 && !MapIsUp(); ++i) Frames(1);
  ASSERT_TRUE(MapIsUp()) << timeline.Dump();

  for (WindowID notice : {WindowID::LogoutNotificationWindow, WindowID::LoginNotificationWindow}) {
    SCOPED_TRACE(ToString(notice));
    started.clear();
    timeline.entries.clear();
    // As the logout (or a login that takes the server's profile) does from the map.
    EventManager::Broadcast(EvRestartApplication{true, notice});
    for (int i = 0; i < 1200 && !(Loaded("MainMenu") == 1 && timeline.Count("view hidden") > 0); ++i) {
      Frames(1);
    }
    ASSERT_EQ(Loaded("MainMenu"), 1) << timeline.Dump();
    Frames(30);
    CloseNotices();
    Frames(30);
    PressMenuPlay();
    for (int i = 0; i < 1200 && !MapIsUp(); ++i) Frames(1);
    ASSERT_TRUE(MapIsUp()) << "the map comes up and takes input\n" << timeline.Dump();
    ASSERT_TRUE(PlayCurrentPin(2400, [&] { return !started.empty(); })) << timeline.Dump();
    EXPECT_EQ(started, std::vector<LevelId>{LevelId(CaseId::TUT, 0)});
    // Back to the map for the next round.
    EventManager::Broadcast(EvSwitchToLocationSilently{});
    for (int i = 0; i < 1200 && !MapIsUp(); ++i) Frames(1);
  }
}

}  // namespace
}  // namespace tc
