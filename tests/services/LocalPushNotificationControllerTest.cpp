/*
 * Runs the local notification controller against a recording device, an in-memory record of saved
 * times and a clock that moves when a test moves it. The controller asks for the time, the saved
 * times, the gate and the refill time through Sync events, and World answers from its own fields;
 * new saved times come back as events into the same map. A test fills those fields first, calls
 * Start, then changes the clock or the refill time and broadcasts. The posted list keeps what was
 * handed to the device, cancelled or not, while Live() leaves the cancelled ones out.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/NimbrelSdkEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/notify/FakeNotifications.h"
#include "runtime/GlobalTimer.h"
#include "services/LocalPushNotificationController.h"

namespace tc {
namespace {

using Type = LocalPushNotificationType;
using platform::FakeNotifications;

constexpr int64_t kNow = 1'772'000'000'000;
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kMinute = 60'000;

// An empty expression leaves the entry without conditions, so it is on from the start. With an
// expression, tag A is the one tag that has a condition behind it.
LocalPushNotificationGameConfig Entry(Type type, int32_t delayMin, int32_t frequencyHrs,
                                      std::string expression = "") {
  LocalPushNotificationGameConfig e;
  e.type = static_cast<int32_t>(type);
  e.enabled = true;
  e.deleayInMin = delayMin;
  e.frequencyInHrs = frequencyHrs;
  e.title = "title_key";
  e.desc = "desc_key";
  e.expression = std::move(expression);
  if (!e.expression.empty()) {
    // "A": the lives are refilling, which the test switches through the refill time.
    e.conditions = platform::Json::array({{{"conditionTag", "A"}, {"type", 27}}});
  }
  return e;
}

// A world with a fake device, a saved record and clocks the test sets: the real clock (the
// game's) and the device clock read the same time.
class World {
 public:
  // The event manager is global and the handlers capture this, so subscriptions are cleared on the
  // way in and again in the destructor.
  World() {
    EventManager::CleanUp();
    previous_ = platform::INotifications::SetCurrent(&device);
    // Reading through operator[] gives 0 for a type with no record, which the controller takes as
    // "never sent".
    EventManager::Subscribe<SyncLocalPushNotificationTime>(
        this, &saved, [this](SyncLocalPushNotificationTime& r) { r.time = saved[r.type]; });
    EventManager::Subscribe<EvLocalPushNotificationTime>(
        this, &saved, [this](const EvLocalPushNotificationTime& e) { saved[e.type] = e.time; });
    EventManager::Subscribe<SyncCurrentTime>(this, &clock, [this](SyncCurrentTime& r) {
      if (r.timerType == TimerType::RealLogic) r.time = clock->UtcNowMs();
    });
    EventManager::Subscribe<SyncNimbrelSdkInitilized>(
        this, &gateOpen, [this](SyncNimbrelSdkInitilized& r) { r.initialized = gateOpen; });
    EventManager::Subscribe<SyncRefillLifesTime>(
        this, &refillLeft, [this](SyncRefillLifesTime& r) { r.timeLeft = refillLeft; });
  }
  // The frame after Destroy runs while the recording device and the handlers are still in place,
  // so anything the controller does on its way out reaches them and not the restored device.
  ~World() {
    if (object) platform::Destroy(object);
    engine.Frame(0.01f);
    platform::INotifications::SetCurrent(previous_);
    EventManager::CleanUp();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The configuration goes in force before the component exists, because the controller reads its
  // entries during the frame run here.
  void Start(std::vector<LocalPushNotificationGameConfig> entries) {
    GameConfig config;
    config.localPushNotifications = std::move(entries);
    gameConfig.emplace(std::move(config));
    object = platform::GameObject::Create("Notifications");
    controller = object->AddComponent<LocalPushNotificationController>();
    engine.Frame(0.01f);
  }
  // The refill time changes and the lives' condition hears of it.
  void SetRefill(int64_t ms) {
    // The new value must be stored before the broadcast, since the condition reads it back through
    // SyncRefillLifesTime.
    refillLeft = ms;
    EventManager::Broadcast(EvCurrentLivesCountChanged{});
  }

  platform::Engine engine;
  platform::ScopedManualDeviceClock clock{kNow};
  platform::LogCapture log;
  FakeNotifications device;
  std::map<Type, int64_t> saved;
  int64_t refillLeft = 0;
  bool gateOpen = true;
  std::optional<ScopedGameConfig> gameConfig;
  platform::GameObject* object = nullptr;
  LocalPushNotificationController* controller = nullptr;

 private:
  platform::INotifications* previous_ = nullptr;
};

// A saved time ahead of now is pending and gets replaced; one in the past blocks its type until
// the frequency window after it has run out.
TEST(LocalPushNotificationTest, ScheduleOrRefuseBySavedTime) {
  struct Case {
    const char* name;
    int64_t saved;
    int32_t delayMin;
    int32_t frequencyHrs;
    bool scheduled;
    int64_t savedAfter;
  };
  // With a 24-hour window, a notice due one hour ago still blocks for 23 hours, while one due 24
  // hours and one second ago does not. A million minutes are 60,000,000,000 ms, far above the
  // 32-bit limit of 2,147,483,647. The last row's saved time is even negative and must still count
  // as a record, with one hour of its window left.
  const Case cases[] = {
      {"never sent", 0, 60, 24, true, kNow + 60 * kMinute},
      {"pending: rescheduled from now", kNow + 5 * kHour, 60, 24, true, kNow + 60 * kMinute},
      {"due an hour ago, inside the window: refused", kNow - kHour, 60, 24, false, kNow - kHour},
      {"due a day and a second ago: free again", kNow - 24 * kHour - 1000, 60, 24, true,
       kNow + 60 * kMinute},
      {"a million minutes need 64 bits", 0, 1'000'000, 24, true, kNow + 60'000'000'000},
      {"a million hours of window", kNow - 999'999 * kHour, 1, 1'000'000, false,
       kNow - 999'999 * kHour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.saved[Type::TutorialNotFinished] = c.saved;
    w.Start({Entry(Type::TutorialNotFinished, c.delayMin, c.frequencyHrs)});
    ASSERT_EQ(w.device.posted.size(), c.scheduled ? 1u : 0u);
    if (c.scheduled) {
      EXPECT_EQ(w.device.posted[0].notification.fireTimeMs, kNow + int64_t{c.delayMin} * kMinute);
      EXPECT_EQ(w.device.posted[0].channelId, "com.dazarazovo.Ostrevane");
      EXPECT_TRUE(w.device.posted[0].notification.autoCancel);
      EXPECT_EQ(w.controller->NotificationDict().at(Type::TutorialNotFinished),
                std::vector<int32_t>{w.device.posted[0].id});
      // The replacement is logged for a type that had nothing saved as well.
      EXPECT_TRUE(w.log.Contains("LocalPushNotificationController - Replace the currently scheduled"));
    }
    EXPECT_EQ(w.saved[Type::TutorialNotFinished], c.savedAfter);
  }
}

// The order matters: a cancelAll after the first schedule would wipe the notice just handed over.
TEST(LocalPushNotificationTest, ARestartCancelsEverythingBeforeTheEntriesAreRead) {
  World w;
  w.Start({Entry(Type::TimeLeftSinceLastSession, 10, 1)});
  ASSERT_GE(w.device.calls.size(), 3u);
  EXPECT_EQ(w.device.calls[0], "cancelDisplayed");
  EXPECT_EQ(w.device.calls[1], "channel");
  EXPECT_EQ(w.device.calls[2], "cancelAll");
  EXPECT_EQ(w.device.calls[3], "schedule");
  ASSERT_EQ(w.device.channels.size(), 1u);
  EXPECT_EQ(w.device.channels[0].name, "Quillane");
  EXPECT_EQ(w.device.channels[0].description, "Notifications");
  EXPECT_EQ(w.device.channels[0].importance, platform::NotificationImportance::High);
}

TEST(LocalPushNotificationTest, WaitsForThePublishingServiceOnce) {
  World w;
  w.gateOpen = false;
  w.Start({Entry(Type::TimeLeftSinceLastSession, 10, 1)});
  // Until the gate opens, not even the clean-up of old notices may run.
  EXPECT_EQ(w.device.cancelAllCalls, 0);
  EXPECT_TRUE(w.device.posted.empty());
  w.gateOpen = true;
  EventManager::Broadcast(EvNimbrelSdkInitialized{});
  // The repeated event must not start the controller again, or the notice would be cancelled and
  // posted twice.
  EventManager::Broadcast(EvNimbrelSdkInitialized{});
  EXPECT_EQ(w.device.cancelAllCalls, 1);
  EXPECT_EQ(w.device.posted.size(), 1u);
}

TEST(LocalPushNotificationTest, TurningOffKeepsOrClearsTheSavedTime) {
  World w;
  // Off while pending: cancelled and the type is free again.
  w.refillLeft = 1000;
  w.Start({Entry(Type::TutorialNotFinished, 30, 24, "A")});
  ASSERT_EQ(w.device.Live().size(), 1u);
  // With no refill time left, condition A turns false. The saved time is still 30 minutes ahead,
  // so the player has not seen the notice and the record goes back to 0.
  w.SetRefill(0);
  EXPECT_TRUE(w.device.Live().empty());
  EXPECT_EQ(w.saved[Type::TutorialNotFinished], 0);
  EXPECT_TRUE(w.log.Contains("LocalPushNotificationController.CancelNotification TutorialNotFinished"));
}

TEST(LocalPushNotificationTest, TurningOffInsideTheWindowKeepsTheSavedTime) {
  World w;
  w.saved[Type::TutorialNotFinished] = kNow - kHour;
  w.refillLeft = 1000;
  w.Start({Entry(Type::TutorialNotFinished, 30, 24, "A")});
  EXPECT_TRUE(w.device.posted.empty());
  w.SetRefill(0);
  // This notice was due an hour ago, so it counts as shown. Clearing its time would let a second
  // one out inside the same 24 hours.
  EXPECT_EQ(w.saved[Type::TutorialNotFinished], kNow - kHour);
  // On again later, once the window has passed.
  w.clock->AdvanceMs(24 * kHour);
  w.SetRefill(1000);
  EXPECT_EQ(w.device.Live().size(), 1u);
}

TEST(LocalPushNotificationTest, ATypeWithoutAnEntryHasNoDelayAndNoWindow) {
  World w;
  w.refillLeft = 1000;
  w.Start({Entry(Type::TutorialNotFinished, 30, 24, "A")});
  ASSERT_EQ(w.device.posted.size(), 1u);
  // The configuration in force no longer lists the type.
  ScopedGameConfig without;
  w.SetRefill(0);
  EXPECT_EQ(w.saved[Type::TutorialNotFinished], 0);
  // One millisecond tells the new notice from the first: with no delay it is due at kNow + 1, not
  // 30 minutes on.
  w.clock->AdvanceMs(1);
  w.SetRefill(1000);
  ASSERT_EQ(w.device.posted.size(), 2u);
  EXPECT_EQ(w.device.posted[1].notification.fireTimeMs, kNow + 1);
  EXPECT_EQ(w.saved[Type::TutorialNotFinished], kNow + 1);
}

TEST(LocalPushNotificationTest, TheLivesNoticeWaitsForTheBackgroundAndIsReplaced) {
  World w;
  w.refillLeft = 30 * kMinute;
  w.Start({Entry(Type::LivesFullyRefilled, 0, 0, "A")});
  EXPECT_TRUE(w.device.posted.empty());
  ASSERT_TRUE(w.controller->Postponed());
  // The due time comes from the refill time plus one second, not from the entry's delay, which is
  // 0 here: 1,800,000 + 1,000 ms after now.
  const int64_t due = kNow + 30 * kMinute + 1000;
  EXPECT_EQ(w.controller->Postponed()->time, due);
  EXPECT_EQ(w.saved[Type::LivesFullyRefilled], due);

  // Every move to the background hands over one notice and takes the last one back.
  for (int i = 0; i < 3; ++i) {
    w.engine.SetApplicationPaused(true);
    w.engine.SetApplicationPaused(false);
  }
  ASSERT_EQ(w.device.posted.size(), 3u);
  ASSERT_EQ(w.device.Live().size(), 1u);
  EXPECT_EQ(w.device.Live()[0].notification.fireTimeMs, due);
  // The ids of cancelled notices stay in the list, so its size is the number handed over and not
  // the number still live.
  EXPECT_EQ(w.controller->NotificationDict().at(Type::LivesFullyRefilled).size(), 3u);

  // Lives full: the handed-over notice is cancelled and none goes out any more.
  w.SetRefill(0);
  EXPECT_TRUE(w.device.Live().empty());
  EXPECT_FALSE(w.controller->Postponed());
  w.engine.SetApplicationPaused(true);
  EXPECT_EQ(w.device.posted.size(), 3u);
}

TEST(LocalPushNotificationTest, ALivesNoticeWhoseTimeHasPassedIsNotHandedOver) {
  World w;
  w.refillLeft = 10 * kMinute;
  w.Start({Entry(Type::LivesFullyRefilled, 0, 0, "A")});
  ASSERT_TRUE(w.controller->Postponed());
  // The notice was due after 10 minutes and one second, so it is 59 seconds late when the game
  // goes to the background.
  w.clock->AdvanceMs(11 * kMinute);
  w.engine.SetApplicationPaused(true);
  EXPECT_TRUE(w.device.posted.empty());
}

// All four entries go in together, so one bad entry must neither throw nor stop the reading of the
// next. "A &" lacks its right-hand side, and the last entry has a string where the condition type
// is a number.
TEST(LocalPushNotificationTest, DisabledBrokenAndUnknownEntriesAreSkipped) {
  World w;
  auto disabled = Entry(Type::TimeLeftSinceLastSession, 10, 1);
  disabled.enabled = false;
  auto unknown = Entry(Type::TimeLeftSinceLastSession, 10, 1);
  unknown.type = 7;
  auto broken = Entry(Type::TutorialNotFinished, 10, 1, "A &");
  auto badDescs = Entry(Type::TutorialNotFinished, 10, 1, "A");
  badDescs.conditions = platform::Json::array({{{"conditionTag", "A"}, {"type", "nope"}}});
  w.Start({disabled, unknown, broken, badDescs});
  EXPECT_TRUE(w.device.posted.empty());
  // A refused entry leaves no half-built condition behind that could still react to events.
  EXPECT_EQ(w.controller->ConditionCount(), 0u);
}

}  // namespace
}  // namespace tc
