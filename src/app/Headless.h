#pragma once

#include <chrono>
#include <filesystem>

namespace tc {

struct HeadlessOptions {
  long frames = 0;
  std::filesystem::path dataDir;
  std::filesystem::path profileDir;  // empty: preferences stay in memory
  // Stop at the "main_menu_opened" milestone and print when it came (frames is the limit).
  bool untilMainMenu = false;
  std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
};

// Runs the application without a window for a number of frames; the exit code.
int RunHeadless(const HeadlessOptions& options);

}  // namespace tc
