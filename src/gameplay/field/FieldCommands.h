#pragma once

#include <filesystem>

namespace tc {

class CommandLine;

// The field's tools of `tilecase`:
//   deal --level FILE --seed S [--data DIR]        the generated deal as JSON
//   level-flags [--check] [--data DIR] PATH...     work out (or check) the layouts' start flags
class FieldCommands {
 public:
  static void Register(CommandLine& cli, const std::filesystem::path& defaultDataDir);

 private:
  static void RegisterDeal(CommandLine& cli, const std::filesystem::path& defaultDataDir);
  static void RegisterLevelFlags(CommandLine& cli, const std::filesystem::path& defaultDataDir);
};

}  // namespace tc
