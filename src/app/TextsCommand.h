#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace tc {

class CommandLine;

// `tilecase texts --locale LOCALE --key KEY [--arg V]...`, as parsed.
struct TextsCommandArgs {
  std::string locale = "en_US";
  std::string key;
  std::vector<std::string> args;
};

// Looks the key up in the publishing service stand-in's texts of the locale and prints
// {"key", "locale", "text", "found"}. The exit code: 0, 1 when the locale has no texts.
int RunTextsCommand(const TextsCommandArgs& args, const std::filesystem::path& dataDir,
                    std::ostream& out, std::ostream& err);

void RegisterTextsCommand(CommandLine& cli, const std::filesystem::path& dataDir);

}  // namespace tc
