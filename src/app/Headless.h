#pragma once

#include <filesystem>

namespace tc {

struct HeadlessOptions {
  long frames = 0;
  std::filesystem::path dataDir;
  std::filesystem::path profileDir;  // empty: preferences stay in memory
};

// Runs the application scene without a window for a number of frames; the exit code.
int RunHeadless(const HeadlessOptions& options);

}  // namespace tc
