#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tc::platform {

// Moves a file the game cannot read out of the way, to "<file>.unreadable-<UTC
// yyyymmdd-hhmmss>" (with a number after it when that name is taken), together with SQLite's
// companion files ("-wal", "-shm", "-journal"), so that a new one can be started without
// writing over what may still be rescued. The new path, or nothing with `error` set.
std::optional<std::filesystem::path> SetAsideUnreadable(const std::filesystem::path& file,
                                                        std::string* error);

// Empty when a file can be made in `dir` (made when missing); else what is wrong, naming the
// folder and saying what to do ("/x cannot be written (Permission denied); make it ...").
std::string FolderWritableProblem(const std::filesystem::path& dir);

}  // namespace tc::platform
