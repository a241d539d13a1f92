#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PresentedShellWorld.h"
#include "app/Headless.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/present/TapDriver.h"
#include "platform/services/AnalyticsSinks.h"
#include "platform/present/Widgets.h"
#include "runtime/AudioEvents.h"
#include "ui/Window.h"

namespace tc {
namespace {

// Coming onto a chapter's map and leaving it for a level, as a player does from the main
// menu's Play.
class MapEntryTest : public testing::PresentedShellWorld {
 protected:
  void TearDown() override {
    EventManager::Unsubscribe<SyncFeatureIsLocked>(this, this);
    EventManager::Unsubscribe<EvPlaySound>(this, this);
    PresentedShellWorld::TearDown();
  }
  // Boots to the main menu, its start going to the map rather than into a level, and taps
  // Play: the map is up once its input is released.
  void PlayToTheMap() {
    Boot();
    if (HasFatalFailure()) return;
    Present();
    WaitForMainMenu();
    if (HasFatalFailure()) return;
    EventManager::Subscribe<SyncFeatureIsLocked>(this, this, [](SyncFeatureIsLocked& r) {
      if (r.type == ConsumableType::EnterToGameModeOnStart) r.locked = true;
    });
    EventManager::Subscribe<EvPlaySound>(this, this, [this](const EvPlaySound& e) {
      timeline.Add("sound " + e.clip.Name());
    });
    platform::TapDriver hand(*engine);
    const platform::TapPoint play = hand.Tap(platform::GameObject::Find("MainMenu/Play"));
    ASSERT_TRUE(play) << play.Reason();
    for (int i = 0; i < 3000 && (timeline.Count("milestone daily_bonus_completed") == 0 || !MapIsUp()); ++i) Frames(1);
    ASSERT_TRUE(MapIsUp()) << timeline.Dump();
  }
  // The map's tab strip, found whether its bar shows or not.
  static platform::ToggleGroup* Tabs() {
    for (platform::ToggleGroup* group : platform::FindObjectsOfType<platform::ToggleGroup>(true)) {
      if (platform::PathOf(group->GetGameObject()) == "LocationHUD/Top/Content/Tabs") return group;
    }
    return nullptr;
  }
  static Window* Inbox() {
    for (Window* w : platform::FindObjectsOfType<Window>()) {
      if (w->id == WindowID::Inbox && !w->GetGameObject().IsDestroyed()) return w;
    }
    return nullptr;
  }
};

TEST_F(MapEntryTest, TheMapComesUpWithItsSoundBeforeTheServicesScreensAndItsTabsKeepOneOn) {
  PlayToTheMap();
  if (HasFatalFailure()) return;
  timeline.ExpectInOrder({"sound audio/sfx/tile_reveal.wav", "ui LocationHUDTop show",
                          "milestone splash_screen_started", "milestone splash_screen_completed",
                          "milestone daily_bonus_started", "milestone daily_bonus_completed"});
  ASSERT_NE(Tabs(), nullptr);
  EXPECT_FALSE(Tabs()->allowSwitchOff) << "on the map one tab is always on";

  platform::RecordingSink tracked;
  int started = 0;
  EventManager::Subscribe<EvLevelStarted>(this, &started, [&](const EvLevelStarted&) { ++started; });
  ASSERT_TRUE(PlayCurrentPin(3000, [&] { return started > 0; })) << timeline.Dump();
  EventManager::Unsubscribe<EvLevelStarted>(this, &started);
  EXPECT_TRUE(Tabs()->allowSwitchOff) << "off the map every tab may be off";
  const auto events = tracked.Of("publishing");
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const platform::TrackedEvent& e) {
    return e.name == "levelStart" && e.parameters.value("level", "") == "TUT-001";
  })) << "the service hears which level starts";
}

// An inbox left open during a level goes when the map comes back; the map does not wait for
// it to be closed.
TEST_F(MapEntryTest, AnOpenInboxGoesWhenTheMapIsEnteredAgain) {
  PlayToTheMap();
  if (HasFatalFailure()) return;
  int started = 0;
  EventManager::Subscribe<EvLevelStarted>(this, &started, [&](const EvLevelStarted&) { ++started; });
  ASSERT_TRUE(PlayCurrentPin(3000, [&] { return started > 0; })) << timeline.Dump();
  EventManager::Unsubscribe<EvLevelStarted>(this, &started);
  SyncOpenWindow inbox;
  inbox.id = WindowID::Inbox;
  ASSERT_NE(EventManager::SyncBroadcast(inbox).window, nullptr);
  EventManager::Broadcast(EvSwitchToLocationSilently{});
  for (int i = 0; i < 3000 && !MapIsUp(); ++i) Frames(1);
  EXPECT_TRUE(MapIsUp()) << timeline.Dump();
  Frames(2);
  EXPECT_EQ(Inbox(), nullptr);
}

}  // namespace
}  // namespace tc
