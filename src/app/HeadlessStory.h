#pragma once

#include <filesystem>
#include <string>

#include "app/ServiceOptions.h"

namespace tc {

struct HeadlessStoryOptions {
  std::filesystem::path dataDir;
  std::string point;  // "TUT-001-ChapterBegin"
  int taps = -1;      // taps on the dialog before the picture; below 0: through to the end
  long frames = 30;   // after the last tap, before the picture
  std::filesystem::path screenshot;
  // Tap through to the end and print one JSON line: the point, completed, promotions, frames.
  bool play = false;
  ServiceOptions services;  // the device language above all
};

// Goes to the point's chapter map with story points held back, then plays that point even when
// it was shown, tapping the dialogs; pictures it or prints its line. The exit code.
int RunHeadlessStory(const HeadlessStoryOptions& options);

}  // namespace tc
