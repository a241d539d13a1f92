/*
 * Builds the symbols a level may use and gives one symbol to both tiles of a pair.
 * InitTilesPairOptions rebuilds the symbol list, then visits the pairs outward from a start point
 * in two passes, and hands each pair still without a symbol to InitOptions. Each pick raises a use
 * count in a TileOption object shared by the full list and the per-suit list, so earlier picks
 * decide which symbols later pairs may reuse. The single-pair InitOptions draws from the list
 * already in place, so that list has to be built first.
 */
#include "gameplay/field/TileSetSettings.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "gameplay/field/JsonRead.h"
#include "gameplay/field/RandomParameter.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "runtime/EnumerableExtensions.h"
#include "runtime/LogUtils.h"

namespace tc {

void TileSetSettings::InitTileOptions(const TileSetDesc& tileSet) {
  std::vector<TileOptionPtr> options;
  for (size_t i = 0; i < tileSuitWeights.size(); ++i) {
    const TileSuitSettings& entry = tileSuitWeights[i];
    const TileSuitDesc& suit = tileSet.GetSuit(entry.tileSuitType);
    // The skipped entry still uses up its index i, so the typeIds of later entries do not shift.
    if (suit.tileOptions.empty()) {
      LogUtils::LogErrorFormat("TileSetSettings.InitTileOptions: the tile set {0} has no suit {1}",
                               tileSet.type, entry.tileSuitType);
      continue;
    }
    if (entry.tileOptionsWeight.size() < suit.tileOptions.size()) {
      LogUtils::LogErrorFormat(
          "TileSetSettings.InitTileOptions: {0} weights for {1} picture sets of {2}, the rest "
          "weigh 1",
          entry.tileOptionsWeight.size(), suit.tileOptions.size(), entry.tileSuitType);
    }
    for (size_t j = 0; j < suit.tileOptions.size(); ++j) {
      const float pictureWeight =
          j < entry.tileOptionsWeight.size() ? entry.tileOptionsWeight[j] : 1.f;
      // The entry index sits above the low 16 bits, so equal picture positions in different
      // entries get different ids: entry 2, picture 3 gives 131072 + 3 = 131075. The weights
      // multiply: an entry of weight 2 with a picture weight of 0.5 gives 1.
      options.push_back(std::make_shared<TileOption>(static_cast<int32_t>(j + (i << 16)),
                                                     suit.tileOptions[j].sprites, char16_t{0},
                                                     entry.weight * pictureWeight, suit.type));
    }
  }
  tileOptions.clear();
  tileOptions.reserve(options.size());
  for (const TileOptionPtr& o : EnumerableExtensions::Shuffle(options)) tileOptions.push_back(o);
}

std::vector<int> TileSetSettings::VisitingOrder(int count, float startPair) {
  std::vector<int> order;
  if (count <= 0) return order;
  order.reserve(static_cast<size_t>(count));
  // The product is cut to a whole index: 5 pairs with startPair 0.5 give 4 * 0.5 = 2, and the
  // order 2, 3, 1, 4, 0. The clamp keeps a fraction outside 0 to 1 on a real pair.
  const int s =
      std::clamp(static_cast<int>(static_cast<float>(count - 1) * startPair), 0, count - 1);
  order.push_back(s);
  // Once one side runs out the other goes on alone: 5 pairs from index 3 give 3, 4, 2, 1, 0. No
  // index comes twice, so the order ends with exactly count entries.
  for (int d = 1; static_cast<int>(order.size()) < count; ++d) {
    if (s + d < count) order.push_back(s + d);
    if (s - d >= 0) order.push_back(s - d);
  }
  return order;
}

void TileSetSettings::InitTilesPairOptions(const TileSetDesc* tileSet,
                                           std::span<const TilePair> pairs, float startPair,
                                           float randomPairPossibility,
                                           const FieldGrid& fieldGrid) {
  // Returns before anything changes: the tiles and the earlier symbol list stay as they were.
  if (!tileSet) {
    LogUtils::LogError("TileSetSettings.InitTilesPairOptions: no tile set, no symbols handed out");
    return;
  }
  InitTileOptions(*tileSet);
  for (const TileOptionPtr& o : tileOptions) o->pairsCount = 0;
  // The symbol list has been rebuilt by now, so a later single-pair InitOptions can still draw
  // from it.
  if (pairs.empty()) {
    LogUtils::LogInfo("TileSetSettings.InitTilesPairOptions: no pairs to give symbols to");
    return;
  }
  if (tileOptions.empty()) {
    LogUtils::LogError("TileSetSettings.InitTilesPairOptions: no symbols to hand out");
    return;
  }
  const std::vector<int> order = VisitingOrder(static_cast<int>(pairs.size()), startPair);
  // The symbols of one suit, gathered again only when the suit changes: most pairs share
  // one, and copying the shared symbols costs a counter update each.
  std::vector<TileOptionPtr> suited;
  std::optional<TileSuitType> suitedType;
  for (int i : order) {
    const TilePair& pair = pairs[static_cast<size_t>(i)];
    const Tile& first = *pair.Item1();
    // The first tile speaks for the pair: its symbol and its suit decide for both tiles.
    if (first.tileOption || first.tileSuitType == TileSuitType::None) continue;
    // An empty suitedType differs from every suit, so the first pair that gets here always gathers
    // its symbols.
    if (suitedType != first.tileSuitType) {
      suitedType = first.tileSuitType;
      suited.clear();
      for (const TileOptionPtr& o : tileOptions) {
        if (o->suitType == first.tileSuitType) suited.push_back(o);
      }
    }
    // With no symbol of the wanted suit, the pair draws from all suits rather than staying blank.
    if (suited.empty()) {
      platform::Log::Error("Unexpected Tile Suit Type " + ToString(first.tileSuitType));
      InitOptions(pair, tileOptions, tileSet, fieldGrid, randomPairPossibility);
    } else {
      InitOptions(pair, suited, tileSet, fieldGrid, randomPairPossibility);
    }
  }
  // Pairs without a preset suit come second, so they choose with the use counts the preset pairs
  // have already raised.
  for (int i : order) {
    const TilePair& pair = pairs[static_cast<size_t>(i)];
    const Tile& first = *pair.Item1();
    if (first.tileOption || first.tileSuitType != TileSuitType::None) continue;
    InitOptions(pair, tileOptions, tileSet, fieldGrid, randomPairPossibility);
  }
}

void TileSetSettings::InitOptions(const TilePair& pair, const TileSetDesc* tileSet,
                                  const FieldGrid& fieldGrid) {
  InitOptions(pair, tileOptions, tileSet, fieldGrid, 1.f);
}

void TileSetSettings::InitOptions(const TilePair& pair, std::span<const TileOptionPtr> options,
                                  const TileSetDesc* tileSet, const FieldGrid& fieldGrid,
                                  float randomPairPossibility) {
  if (options.empty()) {
    LogUtils::LogError("TileSetSettings.InitOptions: no symbols to choose from");
    return;
  }
  // Pointers into `options`: a pick runs for every pair, and copying the shared symbols
  // would cost a counter update each.
  using Slot = const TileOptionPtr*;
  // One draw settles the rule for the whole pool: with a possibility of 0.3, a draw of 0.2 reuses
  // a symbol in play and a draw of 0.5 asks for an unused one.
  const bool reuse = platform::Random::Current().Value() <= randomPairPossibility;
  std::vector<Slot>& pool = pool_;
  pool.clear();
  for (const TileOptionPtr& o : options) {
    const bool eligible = reuse ? o->pairsCount > 0
                                : o->pairsCount == 0 && (!useWeightForFirstUse || o->weight > 0.f);
    if (eligible) pool.push_back(&o);
  }
  // Happens for the first pair when it asks for reuse, as every count is still 0. The fallback
  // takes all options, even unused ones of zero weight.
  if (pool.empty()) {
    for (const TileOptionPtr& o : options) pool.push_back(&o);
  }

  // The symbols of the tiles under the pair, read once rather than once per candidate.
  int32_t under[8];
  size_t underCount = 0;
  // Tiles below that have no symbol yet exclude nothing, so the result depends on the order in
  // which the pairs are visited.
  for (const Tile* tile : {pair.Item1(), pair.Item2()}) {
    for (const Tile* t : fieldGrid.GetBackwardTiles(*tile)) {
      if (t->tileOption) under[underCount++] = t->tileOption->typeId;
    }
  }
  auto excluded = [&](const TileOption& o) {
    return std::find(under, under + underCount, o.typeId) != under + underCount;
  };
  std::erase_if(pool, [&](Slot o) { return excluded(**o); });
  // When the exclusion leaves nothing, both it and the reuse rule are given up, so that the pair
  // can still get a symbol.
  if (pool.empty()) {
    for (const TileOptionPtr& o : options) pool.push_back(&o);
  }

  const Slot* chosen =
      RandomParameter::Choose(std::span<const Slot>(pool), [](Slot o) { return (*o)->weight; });
  // Without a choice the pair keeps no symbol and no use is counted.
  if (!chosen) return;
  const TileOptionPtr& option = **chosen;
  // Counts pairs, not tiles: one pick adds 1 although two tiles receive the symbol.
  ++option->pairsCount;
  pair.Item1()->Init(option, tileSet);
  pair.Item2()->Init(option, tileSet);
}

void from_json(const nlohmann::json& j, TileSuitSettings& s) {
  using fieldjson::ReadKey;
  ReadKey(j, "TileSuitType", s.tileSuitType);
  ReadKey(j, "weight", s.weight);
  ReadKey(j, "tileOptionsWeight", s.tileOptionsWeight);
}

// The symbol list is not read here; InitTileOptions derives it from these weights and the tile
// set.
void from_json(const nlohmann::json& j, TileSetSettings& s) {
  using fieldjson::ReadKey;
  ReadKey(j, "tileSuitWeights", s.tileSuitWeights);
  ReadKey(j, "useWeightForFirstUse", s.useWeightForFirstUse);
}

}  // namespace tc
