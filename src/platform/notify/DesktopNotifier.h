#pragma once

#include <string>

namespace tc::platform {

// The desktop session's notification service, reached through notify-send (freedesktop
// notifications). Title and text go to it as separate arguments, never through a shell.
class DesktopNotifier {
 public:
  // Empty when the session has a notification service to talk to; else why not.
  static std::string UnavailableReason();
  // Posts one notification; false when notify-send could not be started.
  static bool Post(const std::string& title, const std::string& text);
};

}  // namespace tc::platform
