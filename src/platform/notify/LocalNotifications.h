#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/notify/Notifications.h"

namespace tc::platform {

class Archive;

// How the local device behaves, from data/services/notifications.json.
struct LocalNotificationSettings {
  // The player lets the app notify. Off: scheduling still gives ids, nothing is ever shown
  // and every status is Unavailable.
  bool enabled = true;
  // How late the device delivers a due notification (it batches its wake-ups).
  int64_t deliveryLatencyMs = 0;
  // How long the in-game banner shows one delivered notification.
  double bannerSeconds = 4;

  void Serialize(Archive& a);
  static LocalNotificationSettings Parse(std::string_view text, std::string_view source);
};

// One notification as the device keeps it.
struct StoredNotification {
  int32_t id = 0;
  std::string channel;
  std::string title;
  std::string text;
  int64_t fireTime = 0;  // local date-time, ms
  bool autoCancel = true;
  bool delivered = false;  // handed to the desktop (or the log) and the banner

  void Serialize(Archive& a);
};

// Stands in for the device's local notifications on this machine. Notifications are kept in a
// file of the profile folder (rewritten whole and atomically on every change) or in memory;
// ids rise across runs. Statuses follow the device clock. Poll delivers what is due: in the
// background to the desktop, and to the banner queue that the game shows once in front.
class LocalNotifications : public INotifications {
 public:
  static constexpr const char* kSettingsPath = "services/notifications.json";
  static constexpr const char* kFileName = "notifications.json";

  // Where a notification delivered while the game is in the background goes.
  using Desktop = std::function<void(const StoredNotification&)>;

  explicit LocalNotifications(LocalNotificationSettings settings = {});

  // Keeps the notifications in `file` (empty: in memory), reading what it holds. False with
  // `error` set when the file exists and cannot be read; nothing is then written over it.
  bool Open(const std::filesystem::path& file, std::string* error);
  void Configure(LocalNotificationSettings settings) { settings_ = std::move(settings); }
  const LocalNotificationSettings& Settings() const { return settings_; }
  // Null: delivered notifications are logged.
  void SetDesktop(Desktop desktop) { desktop_ = std::move(desktop); }

  void SetInBackground(bool background) { background_ = background; }
  bool InBackground() const { return background_; }
  // Delivers every notification whose time has come by the device clock. The run calls it
  // between frames and while the game is in the background.
  void Poll();
  // Delivered notifications the banner has not shown yet, oldest first.
  std::deque<StoredNotification>& BannerQueue() { return banner_; }

  const std::vector<StoredNotification>& All() const { return notifications_; }
  const std::vector<NotificationChannel>& Channels() const { return channels_; }
  NotificationStatus StatusOf(const StoredNotification& n) const;

  void RegisterChannel(const NotificationChannel& channel) override;
  int32_t Schedule(const DeviceNotification& notification, const std::string& channelId) override;
  void Cancel(int32_t id) override;
  void CancelAll() override;
  void CancelAllDisplayed() override;
  NotificationStatus Status(int32_t id) override;

 private:
  bool Due(const StoredNotification& n, int64_t now) const;
  void Save();

  LocalNotificationSettings settings_;
  std::filesystem::path file_;
  std::vector<NotificationChannel> channels_;
  std::vector<StoredNotification> notifications_;
  int32_t nextId_ = 1;
  bool background_ = false;
  Desktop desktop_;
  std::deque<StoredNotification> banner_;
};

}  // namespace tc::platform
