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

// Plays a new player's game up to the point, as the game itself brings it: the point's chapter
// entered (from the main menu's Play, or switched to as the case selection does), the story
// before it read through, the levels before it won, its level won when it comes after a win.
// Then taps its dialogs through the engine's input; pictures it or prints its line. The exit
// code.
int RunHeadlessStory(const HeadlessStoryOptions& options);

}  // namespace tc
