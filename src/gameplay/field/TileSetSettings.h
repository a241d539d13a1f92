#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <vector>

#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/TileOption.h"
#include "gameplay/field/TileTypes.h"

namespace tc {

struct TileSuitSettings {
  TileSuitType tileSuitType = TileSuitType::None;
  float weight = 0.f;
  // One weight per picture set of the suit, in the tile set's order.
  std::vector<float> tileOptionsWeight;
};

// A level's symbol settings: which suits take part and how often, and how the pairs of an
// activation receive their symbols.
class TileSetSettings {
 public:
  std::vector<TileSuitSettings> tileSuitWeights;
  // A symbol not used yet is eligible only with a positive weight.
  bool useWeightForFirstUse = false;
  // Built at each activation.
  std::vector<TileOptionPtr> tileOptions;

  // Every picture set of every suit taking part becomes a symbol: entry i, picture set j
  // gives typeId i * 65536 + j, in random order.
  void InitTileOptions(const TileSetDesc& tileSet);

  // Symbols for every pair, starting at startPair (a fraction of the removal order) and
  // spreading outward; pairs with a preset suit first.
  void InitTilesPairOptions(const TileSetDesc* tileSet, std::span<const TilePair> pairs,
                            float startPair, float randomPairPossibility,
                            const FieldGrid& fieldGrid);

  // One pair from all symbols, reusing one already in play whenever there is one.
  void InitOptions(const TilePair& pair, const TileSetDesc* tileSet, const FieldGrid& fieldGrid);
  void InitOptions(const TilePair& pair, std::span<const TileOptionPtr> options,
                   const TileSetDesc* tileSet, const FieldGrid& fieldGrid,
                   float randomPairPossibility);

  // s, s + 1, s - 1, s + 2, s - 2, ... with s = (count - 1) * startPair.
  static std::vector<int> VisitingOrder(int count, float startPair);

 private:
  std::vector<const TileOptionPtr*> pool_;
};

void from_json(const nlohmann::json& j, TileSuitSettings& s);
void from_json(const nlohmann::json& j, TileSetSettings& s);

}  // namespace tc
