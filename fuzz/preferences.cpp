// A profile's preferences file: read at start, then saved with a text value taken from the
// input too (it need not be UTF-8).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "platform/engine/FilePreferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  namespace fs = std::filesystem;
  fuzz::Quiet();
  static const fs::path dir = fs::temp_directory_path() / ("tc_fuzz_prefs_" + std::to_string(getpid()));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const std::string_view text = fuzz::Text(data, size);
  {
    std::ofstream out(dir / platform::FilePreferences::kFileName, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  {
    platform::FilePreferences prefs(dir);
    const auto [key, value] = fuzz::SplitFirstLine(text.substr(0, 64));
    prefs.SetString(key, value);
    prefs.Save();
  }
  // What was saved reads back.
  platform::FilePreferences again(dir);
  if (!again.SetAside().empty()) __builtin_trap();
  fs::remove_all(dir, ec);
  return 0;
}
