/*
 * Rebuilds a level's opening position in a temporary grid, asks that grid which tiles can be
 * taken, and compares the answers with the start flags stored in the level file. The file is read
 * twice, as level data for the rule and as order-keeping JSON to edit, and the two are matched by
 * layout index. Depending on the mode, differences are reported or the corrected text is written
 * back.
 */
#include "gameplay/field/LevelFlags.h"

#include <fstream>
#include <memory>
#include <ostream>

#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Archive.h"

namespace tc {

namespace {

// Occupies the cells of an authored feature without touching the level's own objects.
class Footprint : public EmbeddedFieldObject {};

}  // namespace

// Every feature and tile is placed before the first question, since a tile's flags depend on what
// else stands in the grid. The objects list keeps them alive while the grid is asked.
std::vector<LevelFlags::Flags> LevelFlags::Compute(const LevelData& level) {
  FieldGrid grid(level.fieldCellSize);
  std::vector<std::unique_ptr<FieldObject>> objects;
  for (const auto& f : level.features) {
    auto stand = std::make_unique<Footprint>();
    stand->CellCoord = f->CellCoord;
    stand->size = f->Size();
    grid.AddToCells(*stand);
    objects.push_back(std::move(stand));
  }
  std::vector<Tile*> tiles;
  for (const TileInfo& info : level.layout) {
    auto tile = std::make_unique<Tile>();
    tile->CellCoord = info.cell;
    grid.AddToCells(*tile);
    tiles.push_back(tile.get());
    objects.push_back(std::move(tile));
  }
  std::vector<Flags> flags;
  flags.reserve(tiles.size());
  for (const Tile* t : tiles) {
    // A free tile gets three falses; a blocked one with neither top condition gets true, false,
    // false.
    const bool free = grid.CanGetTile(*t);
    flags.push_back(
        {!free, !free && grid.TileIsTopBlocked(*t), !free && grid.TileIsTopOverlapped(*t)});
  }
  return flags;
}

bool LevelFlags::Fix(const std::filesystem::path& file, const std::filesystem::path& dataDir,
                     bool checkOnly, std::ostream& report) {
  std::string error;
  Level level;
  if (!LevelFile::Load(file, dataDir, level, error, LevelFile::StartFlags::Unchecked)) {
    report << error << '\n';
    return false;
  }
  // Read again keeping the key order, to write the file back as it was.
  std::string text;
  nlohmann::ordered_json j;
  try {
    if (!LevelFile::ReadTextFile(file, text, error)) throw platform::DataError(error);
    j = platform::ParseJsonAs<nlohmann::ordered_json>(text, file.string());
  } catch (const platform::DataError& e) {
    report << e.what() << '\n';
    return false;
  }
  const std::vector<Flags> flags = Compute(level);

  int wrong = 0;
  for (size_t i = 0; i < flags.size(); ++i) {
    const TileInfo& info = level.layout[i];
    auto& entry = j["layout"][i];
    entry["blocked"] = flags[i].blocked;
    entry["topBlocked"] = flags[i].topBlocked;
    entry["topOverlapped"] = flags[i].topOverlapped;
    const Flags stored{info.blocked, info.topBlocked, info.topOverlapped};
    if (stored == flags[i]) continue;
    // Counts tiles, not single flags: a tile with all three wrong adds one.
    ++wrong;
    if (checkOnly) {
      report << std::boolalpha << file.string() << ": layout[" << i << "] at "
             << ToString(info.cell) << " stores blocked " << stored.blocked << ", topBlocked "
             << stored.topBlocked << ", topOverlapped " << stored.topOverlapped
             << "; the rule gives " << flags[i].blocked << ", " << flags[i].topBlocked << ", "
             << flags[i].topOverlapped << '\n';
    }
  }
  if (checkOnly) return wrong == 0;
  const std::string formatted = LevelFile::Format(j);
  // The text decides, not the count: a file with correct flags but different formatting is
  // rewritten too, and an identical one is left untouched.
  if (formatted != text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << formatted;
    if (!out) {
      report << file.string() << ": cannot be written\n";
      return false;
    }
  }
  report << file.string() << ": " << wrong << " of " << flags.size() << " flags set by the rule\n";
  return true;
}

}  // namespace tc
