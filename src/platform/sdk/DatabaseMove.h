#pragma once

#include <filesystem>
#include <string>

namespace tc::platform {

// Moves an SQLite file, with what its write-ahead log still holds, to `to` when nothing is
// there yet. The copy is made with SQLite's online backup and checked before it takes the new
// name; only then are the old file and its log and shared-memory files removed. A missing
// `from` is nothing to do. With a file at `to` already, both are left as they are (true, and
// `note` says so). False with `error` when the copy cannot be made: the old file stays.
bool MoveDatabaseFile(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::string* error, std::string* note = nullptr);

}  // namespace tc::platform
