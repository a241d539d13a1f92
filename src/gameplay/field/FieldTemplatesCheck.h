#pragma once

#include <filesystem>
#include <string>

namespace tc {

class FieldSettings;
class TileSettings;

// The effects the field's settings name must be shipped: every named template exists, and
// the countdown and flip effects carry the animations the special tiles play. Empty when all
// is there, else the first fault, naming the setting and the template.
std::string CheckFieldTemplates(const FieldSettings& fieldSettings,
                                const TileSettings& tileSettings,
                                const std::filesystem::path& dataDir);

}  // namespace tc
