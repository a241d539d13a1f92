#pragma once

#include <filesystem>
#include <string>

namespace tc {

class Level;

// What the objective of a level needs of its data, checked when the level is loaded: a
// collect level shows a panel with at least one element left to collect; a free-item level
// has clue items, each with a clue target it can reach, not all of them there already. False
// with `error` naming the field.
bool CheckLevelObjective(const Level& level, const std::filesystem::path& dataDir,
                         std::string& error);

}  // namespace tc
