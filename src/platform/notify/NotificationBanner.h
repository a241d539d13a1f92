#pragma once

#include <optional>

#include "platform/notify/LocalNotifications.h"
#include "platform/present/Fonts.h"

namespace tc::platform {

// The device's banner atop the game window: while the game is in front it shows the delivered
// notifications of the local device one after another, each for the device's banner time,
// over everything the game draws. Lives as long as the run that made it.
class NotificationBanner {
 public:
  explicit NotificationBanner(LocalNotifications& device);
  ~NotificationBanner();
  NotificationBanner(const NotificationBanner&) = delete;
  NotificationBanner& operator=(const NotificationBanner&) = delete;

  // Moves the banner's clock on by `seconds` of real time (the run calls it every frame).
  void Advance(double seconds);
  // The notification shown now, if any.
  const StoredNotification* ShownOrNull() const { return shown_ ? &*shown_ : nullptr; }

 private:
  void Draw(class DrawSink& sink);

  LocalNotifications& device_;
  std::optional<StoredNotification> shown_;
  double left_ = 0;
  int overlay_ = 0;
  TextBlock title_;
  TextBlock text_;
};

}  // namespace tc::platform
