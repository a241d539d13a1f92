#include "platform/engine/KeptFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

namespace tc::platform {

namespace fs = std::filesystem;

std::optional<fs::path> SetAsideUnreadable(const fs::path& file, std::string* error) {
  const auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char stamp[32];
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string base = file.string() + ".unreadable-" + stamp;
  fs::path aside = base;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
  fs::rename(file, aside, ec);
  if (ec) {
    if (error) *error = "cannot move the unreadable " + file.string() + " aside: " + ec.message();
    return std::nullopt;
  }
  // What SQLite keeps beside the file belongs to it: a new file must not pick it up.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const fs::path companion = file.string() + suffix;
    if (fs::exists(companion, ec)) fs::rename(companion, aside.string() + suffix, ec);
  }
  return aside;
}

std::string FolderWritableProblem(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir)) {
    return dir.string() + (ec ? " cannot be made (" + ec.message() + ")" : " is not a folder") +
           "; choose another folder";
  }
  const fs::path probe = dir / (".write-test-" + std::to_string(::getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return dir.string() + " cannot be written (" + std::strerror(errno) +
           "); make it writable or choose another folder";
  }
  ::close(fd);
  fs::remove(probe, ec);
  return {};
}

}  // namespace tc::platform
