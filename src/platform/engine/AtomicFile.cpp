/*
 * Writes the text to a temporary file beside the target, flushes it to disk and renames it over
 * the target, so a failed write leaves the old file in place.
 */
#include "platform/engine/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace tc::platform {

namespace fs = std::filesystem;

bool WriteFileAtomically(const fs::path& path, std::string_view text) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  fs::path temp = path;
  temp += ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  size_t written = 0;
  // One write may take only part of the text, so the loop continues from what was accepted.
  while (ok && written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      ok = false;
    } else {
      written += static_cast<size_t>(n);
    }
  }
  // Flushed before the rename, so the final name does not appear ahead of its data.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok) {
    fs::rename(temp, path, ec);
    ok = !ec;
  }
  if (!ok && fd >= 0) fs::remove(temp, ec);
  return ok;
}

}  // namespace tc::platform
