#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tc::platform {

enum class NotificationImportance : int32_t { None = 0, Min = 1, Low = 2, Default = 3, High = 4 };

// A channel the app's notifications are posted on; the device shows its name and description
// in its settings.
struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  NotificationImportance importance = NotificationImportance::Default;
};

// What the device says of a notification id. Unavailable: the device keeps no notifications
// for the app (the player switched them off).
enum class NotificationStatus : int32_t { Unavailable = -1, Unknown = 0, Scheduled = 1, Delivered = 2 };

std::string_view ToString(NotificationStatus status);

// One notification to post at `fireTimeMs`, the device's local date-time in milliseconds.
struct DeviceNotification {
  std::string title;
  std::string text;
  int64_t fireTimeMs = 0;
  bool autoCancel = true;  // a tap on it removes it
};

// The device's local notifications. Calls answer at once; delivery happens on the device's
// clock, also while the game is in the background.
class INotifications {
 public:
  virtual ~INotifications() = default;

  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  // The id of the posted notification (ids rise and are never reused).
  virtual int32_t Schedule(const DeviceNotification& notification, const std::string& channelId) = 0;
  virtual void Cancel(int32_t id) = 0;
  // Every scheduled and shown notification of the app.
  virtual void CancelAll() = 0;
  // The shown ones only.
  virtual void CancelAllDisplayed() = 0;
  virtual NotificationStatus Status(int32_t id) = 0;

  // The device the game uses; null until one is installed.
  static INotifications* CurrentOrNull();
  static INotifications* SetCurrent(INotifications* notifications);
};

}  // namespace tc::platform
