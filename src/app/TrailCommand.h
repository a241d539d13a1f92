#pragma once

#include <cstdint>
#include <filesystem>

namespace tc {

class CommandLine;

struct TrailOptions {
  std::filesystem::path dataDir;
  std::filesystem::path profileDir;  // empty: a fresh player in memory
  int64_t serverTimeMs = 0;
  int play = 0;                      // levels of the trail to win
  uint64_t seed = 1;
  std::filesystem::path screenshot;  // empty: no picture
};

// Goes to the story map, then into the running trail when it is open, wins `play` of its
// levels and prints one JSON line per level and one of the trail's state; the picture shows
// the trail scene with its bar, or the reward window when one is open. The exit code.
int RunTrail(const TrailOptions& options);

// Declares `trail` on the command line.
void RegisterTrailCommand(CommandLine& cli, const std::filesystem::path& dataDir);

}  // namespace tc
