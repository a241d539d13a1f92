#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace tc {

// Level play's commands of `tilecase`:
//   --level FILE [--headless] [--autoplay] [--seed S]   play one level file
class LevelCommands {
 public:
  // The lines `--help` lists for these options.
  static const char* Help();

  // Runs when the arguments name a level file, and gives the exit code; nothing otherwise.
  static std::optional<int> Run(std::span<const std::string> args,
                                const std::filesystem::path& dataDir, std::ostream& out,
                                std::ostream& err);
};

}  // namespace tc
