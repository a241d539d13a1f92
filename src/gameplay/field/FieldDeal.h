#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "runtime/ConsumableType.h"
#include "runtime/SizeInt3.h"
#include "runtime/VectorInt3.h"

namespace tc {

class Level;
struct FieldContent;

// A level's tiles as one activation deals them: where each lies, its symbol, its special
// kind and its place in the recorded removal order.
struct Deal {
  struct TileEntry {
    VectorInt3 cell;
    int32_t symbol = -1;
    int32_t type = 0;
    // The pair number in the removal order; -1 for a tile left unpaired.
    int32_t order = -1;
  };
  struct ObjectEntry {
    VectorInt3 cell;
    SizeInt3 size;
  };

  SizeInt3 size;
  std::vector<TileEntry> tiles;
  std::vector<ObjectEntry> objects;

  // {"size": [w, h, d], "tiles": [{"cell", "symbol", "type", "order"}], "objects": [{"cell",
  // "size"}]}
  nlohmann::ordered_json ToJson() const;
};

class FieldDeal {
 public:
  // The tile-set item dealt when no player picks one.
  static constexpr ConsumableType kDefaultTileSet = static_cast<ConsumableType>(9);

  // Sets the level's tiles up as the field does at activation: builds the grid, pairs the
  // tiles (hand-made pairing `attempt` when there is one), equips the special tiles and hands
  // out the symbols, all with the engine's current random source. The level keeps its tiles.
  // No result, and a reason, when no clearable pairing exists or a paired tile would be left
  // without a symbol.
  static std::optional<Deal> Make(Level& level, const FieldContent& content, int attempt,
                                  std::string& error);
};

}  // namespace tc
