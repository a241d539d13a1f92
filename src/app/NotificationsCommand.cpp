/*
 * Turns the notifications stored in a profile into JSON, one line for each. The registration
 * declares the options and hands them to Run, which configures the device from a settings file,
 * opens the profile's store and sends each entry through NotificationsJson and NotificationJson.
 * The clock that statuses depend on is process-wide, so Run replaces it just for the listing and
 * then puts the earlier one back.
 */
#include "app/NotificationsCommand.h"

#include <CLI/CLI.hpp>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/ProfileCommands.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/FilePreferences.h"
#include "platform/notify/LocalNotifications.h"
#include "runtime/CommandLine.h"

namespace tc {

namespace {

// Rounds down to whole seconds before 1970 too, where plain division would round up: -1500 ms
// gives -1 with remainder -500, so -2, printed as 1969-12-31T23:59:58. gmtime_r applies no time
// zone, so the stored value is written as it stands.
std::string LocalDateTime(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

struct Args {
  std::filesystem::path profileDir;
  std::filesystem::path servicesDir;
  std::string deviceTime;
};

int Run(const Args& args, const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  const std::filesystem::path settingsFile =
      args.servicesDir.empty() ? dataDir / platform::LocalNotifications::kSettingsPath
                               : args.servicesDir / "notifications.json";
  platform::LocalNotifications device;
  // A settings file that cannot be opened is no error: the device then keeps the settings it was
  // constructed with. One that opens but does not parse ends the run with 1.
  if (std::ifstream in(settingsFile, std::ios::binary); in) {
    std::ostringstream text;
    text << in.rdbuf();
    try {
      device.Configure(platform::LocalNotificationSettings::Parse(text.str(), settingsFile.string()));
    } catch (const std::exception& e) {
      err << "tilecase: " << e.what() << '\n';
      return 1;
    }
  }
  const std::filesystem::path dir =
      args.profileDir.empty() ? platform::DefaultProfileDir() : args.profileDir;
  std::string error;
  if (!device.Open(dir / platform::LocalNotifications::kFileName, &error)) {
    err << "tilecase: " << error << '\n';
    return 1;
  }
  // Declared outside the branch because the current clock is a bare pointer to it until the
  // listing is done.
  std::unique_ptr<platform::ShiftedDeviceClock> moved;
  platform::IDeviceClock* previous = nullptr;
  if (!args.deviceTime.empty()) {
    const platform::IDeviceClock& base = platform::IDeviceClock::Current();
    // The shift is the asked time minus the present one, so the clock starts at the asked time and
    // keeps moving with its base. The dereference relies on the option's validator having refused
    // unreadable text.
    moved = std::make_unique<platform::ShiftedDeviceClock>(base, *ParseIsoUtc(args.deviceTime) -
                                                                     base.UtcNowMs());
    previous = platform::IDeviceClock::SetCurrent(moved.get());
  }
  for (const auto& line : NotificationsJson(device)) out << line.dump() << '\n';
  out.flush();
  if (moved) platform::IDeviceClock::SetCurrent(previous);
  return 0;
}

}  // namespace

nlohmann::ordered_json NotificationJson(const platform::LocalNotifications& device,
                                        const platform::StoredNotification& n) {
  nlohmann::ordered_json j;
  j["id"] = n.id;
  j["title"] = n.title;
  j["text"] = n.text;
  j["fireTime"] = LocalDateTime(n.fireTime);
  j["status"] = std::string(ToString(device.StatusOf(n)));
  return j;
}

nlohmann::ordered_json NotificationsJson(const platform::LocalNotifications& device) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& n : device.All()) list.push_back(NotificationJson(device, n));
  return list;
}

void RegisterNotificationsCommand(CommandLine& cli, const std::filesystem::path& dataDir) {
  // Shared because the options write into it and the callback reads it after this function has
  // returned.
  auto args = std::make_shared<Args>();
  CLI::App& command = cli.AddCommand(
      "notifications",
      "list the local notifications the device stand-in keeps in the profile, one JSON line "
      "each: {id, title, text, fireTime, status}",
      [&cli, args, dataDir] { return Run(*args, dataDir, cli.Out(), cli.Err()); });
  command.add_option("--profile", args->profileDir, "the profile folder (default: ~/.local/share/tilecase)")
      ->type_name("DIR");
  command.add_option("--services", args->servicesDir,
                     "read the device's behaviour (notifications.json) from DIR instead of data/services")
      ->type_name("DIR")
      ->check(CLI::ExistingDirectory);
  command
      .add_option("--device-time", args->deviceTime,
                  "the device clock's time for the statuses, e.g. 2026-03-02T10:00:00Z")
      ->type_name("ISO")
      ->check(IsoUtcValidator());
}

}  // namespace tc
