/*
 * Shows desktop notifications by running notify-send. UnavailableReason checks the session and the
 * program and returns an empty text when both are there; Post does not repeat those checks and
 * reports failure through its result.
 */
#include "platform/notify/DesktopNotifier.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

extern char** environ;

namespace tc::platform {

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // Empty parts are skipped, so "/usr/bin::/bin" searches two folders and not the current one.
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

std::string DesktopNotifier::UnavailableReason() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return "the session has no message bus";
  if (!OnPath("notify-send")) return "notify-send is not installed";
  return {};
}

bool DesktopNotifier::Post(const std::string& title, const std::string& text) {
  // "--" keeps a title that starts with "-" from being read as an option.
  std::vector<std::string> args = {"notify-send", "--app-name=tilecase", "--", title, text};
  // These pointers lead into the strings of args, which must stay unchanged until the spawn
  // returns.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "notify-send", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // notify-send hands the message to the bus and returns at once.
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code, so it counts as a failure like any nonzero code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tc::platform
