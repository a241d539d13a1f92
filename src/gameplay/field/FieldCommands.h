#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace tc {

// The field's headless commands of `tilecase`:
//   deal --level FILE --seed S [--data DIR]        the generated deal as JSON
//   level-flags [--check] [--data DIR] PATH...     work out (or check) the layouts' start flags
class FieldCommands {
 public:
  // The lines `--help` lists for these commands.
  static const char* Help();

  // Runs the command args[0] names and gives its exit code; nothing when args[0] is not one
  // of these commands.
  static std::optional<int> Run(std::span<const std::string> args,
                                const std::filesystem::path& defaultDataDir, std::ostream& out,
                                std::ostream& err);
};

}  // namespace tc
