#pragma once

#include <filesystem>
#include <string>

namespace tc {

class CommandLine;

// Every run mode and tool of `tilecase`, declared on its command line. A new tool is one more
// `Register...` call here.
void RegisterCommands(CommandLine& cli, const std::filesystem::path& dataDir);

// The run modes: the window (the default), headless runs of the application, and one level
// file in the window or headless.
void RegisterRunModes(CommandLine& cli, const std::filesystem::path& dataDir);

// Why the profile folder cannot serve (not a folder, unreadable, cannot be made); empty when
// it can.
std::string ProfileDirProblem(const std::filesystem::path& dir);

}  // namespace tc
