#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tc {

class CommandLine;

}  // namespace tc

namespace CLI {
class Validator;
}

namespace tc {

// `tilecase profile show|reset [--profile DIR]`, as parsed.
struct ProfileCommandArgs {
  std::string action;                 // "show" or "reset"
  std::filesystem::path profileDir;   // empty: the default profile directory
  std::filesystem::path dataDir;
  // The device clock's UTC milliseconds while showing (the system's when not set).
  std::optional<int64_t> deviceTimeMs;
};

// Prints one JSON line: the service's account, the saved record and the balances (after the
// reset, for "reset"). "show" runs the game's start-up first, so lives due since the last run
// are added, and adds "lives", "lifeTimerLeftMs" and "unlimited". The exit code: 0, 1 when the profile cannot be used, 2 for bad input.
int RunProfileCommand(const ProfileCommandArgs& args, std::ostream& out, std::ostream& err);

// Declares `profile show|reset` on the command line.
void RegisterProfileCommand(CommandLine& cli, const std::filesystem::path& dataDir);

// "2026-03-01T12:00:00Z" (or without the Z, read as UTC) as UTC milliseconds.
std::optional<int64_t> ParseIsoUtc(std::string_view text);
// Refuses what ParseIsoUtc cannot read, with an example.
CLI::Validator IsoUtcValidator();

}  // namespace tc
