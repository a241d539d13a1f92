#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/level/LevelBot.h"

namespace tc {

class CommandLine;

// `tilecase bot`: the balancing bot over a case's levels (or one level file), without a
// window and on a throwaway profile.
class BotCommands {
 public:
  struct Args {
    std::string caseName;
    int32_t chapter = 0;
    std::vector<std::string> levels;
    std::filesystem::path levelFile;
    int32_t attempts = 0;
    uint64_t seed = 1;
    int32_t matchInterval = 0;
    int32_t skill = 5;
    bool ignoreSpecial = false;
    bool favorSpecial = false;
    bool choreography = false;
    bool json = false;
    // 0: one per core.
    int32_t jobs = 0;
    std::filesystem::path dataDir;
  };

  // One level to balance.
  struct Entry {
    LevelId id;
    std::filesystem::path file;
  };

  // The levels the arguments name; empty with `error` set when they name none.
  static std::vector<Entry> Levels(const Args& args, std::string& error);
  // The rows of every level, split over the worker processes the arguments ask for; the
  // rows do not depend on that split.
  static bool Run(const Args& args, std::vector<LevelResult>& rows, std::string& error);
  // Hands out the index of the next attempt to play, or nothing when none is left.
  using Claim = std::function<std::optional<int32_t>()>;
  // Attempts of one level in this process, as many as `claim` hands out, each dealt from its
  // own index; `indices` says which attempt each entry of `attempts` is.
  static bool RunAttempts(const Args& args, const Entry& entry, const Claim& claim,
                          LevelResult& row, std::vector<BotAttempt>& attempts,
                          std::vector<int32_t>& indices, std::string& error);
  // Attempts [first, first + count) of one level in this process.
  static bool RunAttempts(const Args& args, const Entry& entry, int32_t first, int32_t count,
                          LevelResult& row, std::vector<BotAttempt>& attempts,
                          std::string& error);

  static void Register(CommandLine& cli, const std::filesystem::path& defaultDataDir);
};

}  // namespace tc
