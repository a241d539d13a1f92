#pragma once

#include <filesystem>
#include <iosfwd>

namespace tc {

class CommandLine;

// `tilecase achievements`: runs the start-up and the game-services sign-in, then prints one
// JSON line per achievement; with --screenshot it pictures the services' overlay.
int RunAchievementsCommand(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir,
                           const std::filesystem::path& screenshot, std::ostream& out, std::ostream& err);
void RegisterAchievementsCommand(CommandLine& cli, const std::filesystem::path& dataDir);

}  // namespace tc
