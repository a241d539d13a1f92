#include <gtest/gtest.h>

#include <string>

#include "ShellWorld.h"
#include "app/Headless.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "services/NimbrelSdkServices.h"
#include "ui/Window.h"

namespace tc {
namespace {

// Entering the map offers the connect reward's window to a player logged in with the social
// network who has not collected it yet, and to nobody else.
class ConnectRewardOnMapTest : public testing::ShellWorld {
 protected:
  void TearDown() override {
    EventManager::Unsubscribe<SyncNimbrelLoginStatus>(this, this);
    EventManager::Unsubscribe<SyncFacebookRewardRecieved>(this, this);
    EventManager::Unsubscribe<SyncFeatureIsLocked>(this, this);
    ShellWorld::TearDown();
  }
  // Boots to the map of the first case; the answers below come after the game's own.
  void ToTheMap() {
    BootToMainMenu();
    if (HasFatalFailure()) return;
    EventManager::Subscribe<SyncNimbrelLoginStatus>(this, this, [this](SyncNimbrelLoginStatus& r) {
      r.status = status;
      r.nimbrelSdkInitialized = initialized;
    });
    EventManager::Subscribe<SyncFacebookRewardRecieved>(
        this, this, [this](SyncFacebookRewardRecieved& r) { r.rewardRecieved = received; });
    EventManager::Subscribe<SyncFeatureIsLocked>(this, this, [this](SyncFeatureIsLocked& r) {
      if (r.type == ConsumableType::AutoOpenNextWindow) r.locked = locked;
    });
    SwitchToChapterMap();
    Frames(20);
  }
  static Window* RewardWindow() {
    for (Window* w : platform::FindObjectsOfType<Window>()) {
      if (w->id == WindowID::FacebookConnectRewardWindow && !w->Closed()) return w;
    }
    return nullptr;
  }

  NimbrelLoginStatus status = NimbrelLoginStatus::Guest;
  bool initialized = true;
  bool received = false;
  bool locked = false;
};

struct EntryCase {
  const char* name;
  NimbrelLoginStatus status;
  bool initialized;
  bool received;
  bool locked;
  bool opens;
};

const EntryCase kEntries[] = {
    {"socialAndDue", NimbrelLoginStatus::Social, true, false, false, true},
    {"guest", NimbrelLoginStatus::Guest, true, false, false, false},
    {"loggingIn", NimbrelLoginStatus::LogginIn, true, false, false, false},
    {"sdkNotInitialised", NimbrelLoginStatus::Social, false, false, false, false},
    {"rewardReceived", NimbrelLoginStatus::Social, true, true, false, false},
    {"autoOpenLocked", NimbrelLoginStatus::Social, true, false, true, false},
};

// One game, the map entered again for every row: the answers are read as the map is entered.
TEST_F(ConnectRewardOnMapTest, OpensOnMapEntryOnlyWhenEveryConditionHolds) {
  ToTheMap();
  if (HasFatalFailure()) return;
  EXPECT_EQ(RewardWindow(), nullptr) << "a guest entered the map first";
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.name);
    status = c.status;
    initialized = c.initialized;
    received = c.received;
    locked = c.locked;
    EnterMapAgain();
    if (HasFatalFailure()) return;
    Window* window = RewardWindow();
    EXPECT_EQ(window != nullptr, c.opens);
    if (window) {
      Tap(*window, "Panel/Collect");
      // The coins fly to their bar before the window goes.
      for (int i = 0; i < 600 && RewardWindow(); ++i) Frames(1);
      EXPECT_EQ(RewardWindow(), nullptr) << "opened once per entry";
    }
  }
}

}  // namespace
}  // namespace tc
