#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>

#include "platform/services/Translation.h"

namespace tc {

class CommandLine;

// `tilecase explore`: a player that never tires. From a fresh profile (or a copy of one) it
// plays the game through real taps and the back key, walks the screens it reaches breadth
// first, and reports what a player would trip over.
struct ExploreOptions {
  std::filesystem::path dataDir;
  // Files laid over the data folder by their paths below it (test fixtures).
  std::filesystem::path overlayDir;
  // Empty: a fresh profile in memory; else each run plays on a throwaway copy of this one.
  std::filesystem::path profileDir;
  std::optional<platform::SystemLanguage> language;
  // At most this many screen states are told apart; taps that reach more are left unexplored.
  int maxStates = 200;
  uint64_t seed = 1;
  // At most this many frames for the game to come to rest after a tap.
  long stepFrames = 2400;
  // Every state, move and finding as JSON lines; empty: none.
  std::filesystem::path report;
  // A picture of each state, named by the way there; empty: none.
  std::filesystem::path pictures;
};

// Walks the game and prints one JSON line per finding and a summary line; the exit code: 0 when
// nothing was found, 1 when something was or the walk could not be made (said on `err`).
int RunExplore(const ExploreOptions& options, std::ostream& out, std::ostream& err);

void RegisterExploreCommand(CommandLine& cli, const std::filesystem::path& dataDir);

}  // namespace tc
