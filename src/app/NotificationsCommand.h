#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace tc {

class CommandLine;

namespace platform {
class LocalNotifications;
struct StoredNotification;
}  // namespace platform

// {"id", "title", "text", "fireTime" (local date-time, "2026-03-02T10:00:00"), "status"} of one
// notification the local device keeps, its status by the current device clock.
nlohmann::ordered_json NotificationJson(const platform::LocalNotifications& device,
                                        const platform::StoredNotification& n);
// Every notification the device keeps, in id order.
nlohmann::ordered_json NotificationsJson(const platform::LocalNotifications& device);

// `tilecase notifications [--profile DIR] [--services DIR] [--device-time ISO]`.
void RegisterNotificationsCommand(CommandLine& cli, const std::filesystem::path& dataDir);

}  // namespace tc
