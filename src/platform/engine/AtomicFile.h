#pragma once

#include <filesystem>
#include <string_view>

namespace tc::platform {

// Writes `text` to a temporary file beside `path`, flushes it to the disk and renames it over
// `path`, so a crash leaves either the old file or the new one whole. Makes the folder when
// missing. False (the old file untouched) when any step fails.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

}  // namespace tc::platform
