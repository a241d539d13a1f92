#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/level/PowerUpScript.h"

namespace tc {

// One level file played on its own: `tilecase --level FILE [--headless] [--autoplay] ...`.
class LevelCommands {
 public:
  struct Args {
    std::filesystem::path level;
    bool headless = false;
    bool autoplay = false;
    uint64_t seed = 1;
    std::optional<long> frames;
    std::filesystem::path screenshot;
    // Power-ups used after so many moves (headless).
    std::vector<PowerUpScript::Use> powerUps;
    // Game time auto-play lets pass before each move; negative: the scene's own setting.
    int32_t matchInterval = -1;
    // Plays at the real pace with the windows live, each answered with the default button of
    // windows/samples.json; the line lists them in the order they opened.
    bool windows = false;
    // With `windows`: a picture of each window once it has opened, "01_GoalNotification.png"...
    std::filesystem::path screenshotEach;
    // Components by registered name beside the level (the analytics controllers of --track).
    std::vector<std::string> extraComponents;
  };

  // Plays the level as the arguments ask and gives the exit code. Headless the result is one
  // JSON line on `out`; errors go to `err`.
  static int Play(const Args& args, const std::filesystem::path& dataDir, std::ostream& out,
                  std::ostream& err);
};

}  // namespace tc
