/*
 * Counts the locked tiles of a finished layout and converts the six per-kind counts to and from a
 * JSON object, with the writer and the reader sharing one set of key names.
 */
#include "gameplay/field/SpecialTilesGameConfig.h"

#include <nlohmann/json.hpp>

#include "gameplay/field/JsonRead.h"
#include "gameplay/field/Tile.h"

namespace tc {

SpecialTilesGameConfig::SpecialTilesGameConfig(std::span<Tile* const> tiles) {
  for (const Tile* t : tiles) {
    // Reads the kind stored on the tile, not its component. Each pointer is used unchecked, so the
    // span must hold no nulls.
    if (t->tileType == TileType::Locked) ++lockedTilesCount;
  }
}

void to_json(nlohmann::json& j, const SpecialTilesGameConfig& s) {
  j = nlohmann::json{
      {"flowerTilesCount", s.flowerTilesCount},     {"hiddenTilesCount", s.hiddenTilesCount},
      {"lockedTilesCount", s.lockedTilesCount},     {"rabbitTilesCount", s.rabbitTilesCount},
      {"freezingTilesCount", s.freezingTilesCount}, {"timerTilesCount", s.timerTilesCount}};
}

// These keys must stay the same as in to_json, or a written config would lose that count when read
// back.
void from_json(const nlohmann::json& j, SpecialTilesGameConfig& s) {
  using fieldjson::ReadKey;
  ReadKey(j, "flowerTilesCount", s.flowerTilesCount);
  ReadKey(j, "hiddenTilesCount", s.hiddenTilesCount);
  ReadKey(j, "lockedTilesCount", s.lockedTilesCount);
  ReadKey(j, "rabbitTilesCount", s.rabbitTilesCount);
  ReadKey(j, "freezingTilesCount", s.freezingTilesCount);
  ReadKey(j, "timerTilesCount", s.timerTilesCount);
}

}  // namespace tc
