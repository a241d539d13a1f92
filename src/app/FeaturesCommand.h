#pragma once

#include <filesystem>
#include <iosfwd>

namespace tc {

class CommandLine;

// `tilecase features [--profile DIR]`: runs the start-up (a fresh player without a profile)
// and prints one JSON line per configured feature: {"type", "locked", "level", "stars"}. The
// exit code: 0, 1 when the profile cannot be used or the service does not start.
int RunFeaturesCommand(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir,
                       std::ostream& out, std::ostream& err);

// Declares `features` on the command line.
void RegisterFeaturesCommand(CommandLine& cli, const std::filesystem::path& dataDir);

}  // namespace tc
