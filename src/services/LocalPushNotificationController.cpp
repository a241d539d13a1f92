/*
 * Schedules and cancels the device's local notifications as the conditions of the configured
 * entries come and go. Start waits for the SDK, then Begin copies the entries and builds their
 * conditions, whose callbacks lead to Toggle. Toggle applies the frequency limit and passes the
 * notice to Send, which schedules it at once. The lives notice is the exception: it is kept in
 * postponedNotification_ and reaches the device only when the application pauses. Scheduled ids
 * are collected by type in notificationDict_, so Cancel has to run before a new notice of that
 * type is scheduled.
 */
#include "services/LocalPushNotificationController.h"

#include <exception>

#include "app/NimbrelSdkEvents.h"
#include "events/EventManager.h"
#include "gameplay/profile/ConditionController.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ContentUnlockController.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Log.h"
#include "platform/notify/Notifications.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "services/Localization.h"

namespace tc {

namespace {

constexpr int64_t kMsPerHour = 3'600'000;
constexpr int64_t kMsPerMinute = 60'000;

// Returns a pointer into the current config, not into entries_, so use it at once and do not keep
// it. Null when the type has no entry; a disabled entry still counts.
const LocalPushNotificationGameConfig* FirstEntry(LocalPushNotificationType type) {
  for (const auto& e : GameConfigController::Current().GetConfig().localPushNotifications) {
    if (e.type == static_cast<int32_t>(type)) return &e;
  }
  return nullptr;
}

// A number from the config may match no enumerator; one without an enum name gives nullopt. Toggle
// casts without checking and relies on Begin having filtered with this.
std::optional<LocalPushNotificationType> TypeOf(int32_t value) {
  const auto type = static_cast<LocalPushNotificationType>(value);
  if (!EnumNameOf(type)) return std::nullopt;
  return type;
}

// Null on a device without notifications, so each caller checks the result.
platform::INotifications* Device() { return platform::INotifications::CurrentOrNull(); }

}  // namespace

LocalPushNotificationController::~LocalPushNotificationController() { Dispose(); }

void LocalPushNotificationController::OnEnable() {
  // Clears only the notices already on display; those still to come are handled in Begin.
  if (auto* device = Device()) device->CancelAllDisplayed();
}

void LocalPushNotificationController::Start() {
  SyncNimbrelSdkInitilized gate;
  if (EventManager::SyncBroadcast(gate).initialized) {
    Begin();
    return;
  }
  // Records that the subscription exists, so that OnSdkInitialized and Dispose remove it once and
  // only if it was made.
  waiting_ = true;
  EventManager::Subscribe<&LocalPushNotificationController::OnSdkInitialized>(this);
}

void LocalPushNotificationController::OnSdkInitialized(const EvNimbrelSdkInitialized&) {
  if (!waiting_) return;
  waiting_ = false;
  EventManager::Unsubscribe<&LocalPushNotificationController::OnSdkInitialized>(this);
  Begin();
}

void LocalPushNotificationController::Begin() {
  if (begun_) return;
  // Set before the device check, so a run without notifications is not tried again.
  begun_ = true;
  platform::INotifications* device = Device();
  if (!device) {
    platform::Log::Warning("LocalPushNotificationController: the device has no notifications");
    return;
  }
  // Comes before any Schedule call, since each of them names this channel.
  device->RegisterChannel({kChannelId, kChannelName, kChannelDescription,
                           platform::NotificationImportance::High});
  // Whatever an earlier run left is cancelled before the entries are read again.
  device->CancelAll();
  // A member copy, because the condition callbacks look up entries_[i] long after this loop; the
  // vector must not be reordered or shrunk while conditions_ is alive.
  entries_ = GameConfigController::Current().GetConfig().localPushNotifications;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const LocalPushNotificationGameConfig& entry = entries_[i];
    if (!entry.enabled) continue;
    if (!TypeOf(entry.type)) {
      LogTemplate::WarningFormat("LocalPushNotificationController: no notification type {0}",
                                 entry.type);
      continue;
    }
    if (entry.expression.empty()) {
      // Without an expression there is nothing to wait for, so the entry is switched on once,
      // here.
      Toggle(entry, true);
      continue;
    }
    std::vector<ConditionDesc> descs;
    try {
      descs = ReadConditionDescs(entry.conditions);
    } catch (const std::exception& e) {
      LogTemplate::ErrorFormat("LocalPushNotificationController: the conditions of {0}: {1}",
                               *TypeOf(entry.type), e.what());
      // Unreadable conditions cost only this entry; the rest are still set up.
      continue;
    }
    ExpressionBuild built = ConditionBuilder::Build(
        entry.expression, descs, [this, i](bool completed) { Toggle(entries_[i], completed); });
    if (built.status == ExpressionBuild::Status::Empty) {
      Toggle(entry, true);
      continue;
    }
    if (built.status != ExpressionBuild::Status::Built || !built.root) continue;
    // Read before the move below empties built.root. A condition that already holds is switched on
    // here; one that does not is left alone until its callback reports a change.
    const bool holds = built.root->Completed();
    conditions_.push_back(std::move(built.root));
    if (holds) Toggle(entry, true);
  }
}

void LocalPushNotificationController::OnDestroy() { Dispose(); }

// Runs from both OnDestroy and the destructor, so it must bear being called twice: the flag and
// the emptied list make the second call do nothing. The conditions are disposed because their
// callbacks hold this object. Notices already scheduled stay on the device.
void LocalPushNotificationController::Dispose() {
  if (waiting_) {
    waiting_ = false;
    EventManager::Unsubscribe<&LocalPushNotificationController::OnSdkInitialized>(this);
  }
  for (auto& c : conditions_) c->Dispose();
  conditions_.clear();
}

void LocalPushNotificationController::OnApplicationPause(bool paused) {
  // Acts only on the way to the background. The postponed notice is kept after scheduling, so each
  // later pause replaces the device's copy with one for the same due time.
  if (!paused || !postponedNotification_) return;
  platform::INotifications* device = Device();
  if (!device) return;
  const PostponedNotification& p = *postponedNotification_;
  // The lives are full by now: a notice would only say what the player can see.
  if (p.time <= platform::IDeviceClock::Current().LocalNowMs()) {
    postponedNotification_.reset();
    return;
  }
  // The one handed over at the last move to the background goes first.
  Cancel(LocalPushNotificationType::LivesFullyRefilled);
  const int32_t id = device->Schedule({p.title, p.message, p.time, true}, kChannelId);
  notificationDict_[LocalPushNotificationType::LivesFullyRefilled].push_back(id);
}

void LocalPushNotificationController::Toggle(const LocalPushNotificationGameConfig& entry, bool on) {
  const LocalPushNotificationType type = static_cast<LocalPushNotificationType>(entry.type);
  SyncLocalPushNotificationTime stored;
  stored.type = type;
  EventManager::SyncBroadcast(stored);
  SyncCurrentTime clock;
  clock.timerType = TimerType::RealLogic;
  EventManager::SyncBroadcast(clock);
  const int64_t now = clock.time;
  const LocalPushNotificationGameConfig* first = FirstEntry(type);
  // Widened before multiplying, as 597 hours in milliseconds is 2,149,200,000 and no longer fits
  // 32 bits. The frequency comes from the first entry of the type, while the title and text come
  // from the entry passed in.
  const int64_t window = first ? static_cast<int64_t>(first->frequencyInHrs) * kMsPerHour : 0;
  // The stored time is when the last notice was due. Blocked only from that moment until the
  // window ends: with 24 hours and a notice due at 10:00, a toggle at 09:00 may replace it, one at
  // 20:00 is refused, and one at 10:01 the next day is allowed.
  const bool allowed = stored.time > now || now > stored.time + window;
  if (on) {
    if (!allowed) return;
    const int64_t delay = Delay(type);
    LogUtils::LogInfoFormat("LocalPushNotificationController.SendNotification {0} - {1}", type,
                            delay / kMsPerMinute);
    // Must come before Send, which adds the new id to the list Cancel walks; the other way round
    // the new notice would be cancelled at once.
    Cancel(type);
    const std::string title = LocalizationWrapper::GetLocalization(entry.title, kNoTranslation);
    const std::string text = LocalizationWrapper::GetLocalization(entry.desc, kNoTranslation);
    Send(type, delay, title, text);
    // Stores the due time on the same clock that now was read from, since the next Toggle compares
    // the two. Send works out its own due time from the device's local clock.
    EventManager::Broadcast(EvLocalPushNotificationTime{type, now + delay});
    return;
  }
  LogUtils::LogInfoFormat("LocalPushNotificationController.CancelNotification {0}", type);
  Cancel(type);
  // A lives notice kept for the background would otherwise still go out.
  if (type == LocalPushNotificationType::LivesFullyRefilled) postponedNotification_.reset();
  // A notice that was not yet due is forgotten, so it does not count against the frequency. Inside
  // the window the stored time is kept, so switching off and on again does not get past the limit.
  if (allowed) EventManager::Broadcast(EvLocalPushNotificationTime{type, 0});
}

int64_t LocalPushNotificationController::Delay(LocalPushNotificationType type) const {
  if (type == LocalPushNotificationType::LivesFullyRefilled) {
    SyncRefillLifesTime refill;
    EventManager::SyncBroadcast(refill);
    // Milliseconds: one second is added so that the notice falls after the refill and not on it.
    return refill.timeLeft + 1000;
  }
  const LocalPushNotificationGameConfig* first = FirstEntry(type);
  // A delay of 30 minutes gives 1,800,000; without an entry of the type the notice is due at once.
  return first ? static_cast<int64_t>(first->deleayInMin) * kMsPerMinute : 0;
}

void LocalPushNotificationController::Cancel(LocalPushNotificationType type) {
  platform::INotifications* device = Device();
  // Uses find and not the index operator, so asking about a type that was never scheduled adds no
  // empty list.
  const auto it = notificationDict_.find(type);
  if (!device || it == notificationDict_.end()) return;
  for (const int32_t id : it->second) device->Cancel(id);
}

void LocalPushNotificationController::Send(LocalPushNotificationType type, int64_t delay,
                                           const std::string& title, const std::string& text) {
  const int64_t due = platform::IDeviceClock::Current().LocalNowMs() + delay;
  if (type == LocalPushNotificationType::LivesFullyRefilled) {
    // Replaces an earlier postponed notice, so at most one is kept. This happens before the device
    // check; OnApplicationPause makes its own.
    postponedNotification_ = PostponedNotification{title, text, due};
    return;
  }
  platform::INotifications* device = Device();
  if (!device) return;
  const int32_t id = device->Schedule({title, text, due, true}, kChannelId);
  notificationDict_[type].push_back(id);
  // The status only picks the debug line; the notice just scheduled is left as it is.
  switch (device->Status(id)) {
    case platform::NotificationStatus::Scheduled:
      platform::Log::Debug(
          "LocalPushNotificationController - Replace the currently scheduled notification with a "
          "new notification.");
      break;
    case platform::NotificationStatus::Delivered:
      platform::Log::Debug("LocalPushNotificationController - Remove the notification from the status bar");
      break;
    case platform::NotificationStatus::Unknown:
      platform::Log::Debug("LocalPushNotificationController - NotificationStatus.Unknown");
      break;
    default: break;
  }
}

}  // namespace tc
