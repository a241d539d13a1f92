/*
 * Holds the one process-wide pointer to the notification device and names its statuses.
 */
#include "platform/notify/Notifications.h"

namespace tc::platform {

namespace {
INotifications* current = nullptr;
}  // namespace

std::string_view ToString(NotificationStatus status) {
  switch (status) {
    case NotificationStatus::Unavailable: return "Unavailable";
    case NotificationStatus::Unknown: return "Unknown";
    case NotificationStatus::Scheduled: return "Scheduled";
    case NotificationStatus::Delivered: return "Delivered";
  }
  // Reached for a number cast to the enum that matches no status.
  return "Unknown";
}

INotifications* INotifications::CurrentOrNull() { return current; }

INotifications* INotifications::SetCurrent(INotifications* notifications) {
  // The old pointer is returned so a caller can put it back; neither device is deleted here.
  INotifications* previous = current;
  current = notifications;
  return previous;
}

}  // namespace tc::platform
