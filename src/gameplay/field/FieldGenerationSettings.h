#pragma once

#include <algorithm>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "gameplay/field/Baskets.h"
#include "gameplay/field/RandomParameter.h"
#include "runtime/VectorInt3.h"

namespace tc {

class Tile;

// How the pairing generator picks: how far back into the queue of open tiles and how many
// layers down a pick may reach per pair step, weights by distance to the previous pair and
// between the tiles of a pair, and where and how the symbols are handed out.
struct FieldGenerationSettings {
  RandomParameter activeOpenSequenceDepth;
  RandomParameter activeLayersCount;
  RandomParameter pairsDistanceWeightX;
  RandomParameter pairsDistanceWeightY;
  RandomParameter pairsDistanceWeightZ;
  RandomParameter distanceInPairWeightX;
  RandomParameter distanceInPairWeightY;
  RandomParameter distanceInPairWeightZ;
  float symbolsFillingCenter = 0.f;
  float theSameSymbolUsageProbabilityOnStart = 0.f;

  // One weight entry per possible distance 0..max on each axis.
  void InitFieldSize(const VectorInt3& maxCellCoord);
  // One depth and layer entry per pair step.
  void InitTilesCount(int tilesCount);

  // The candidates of one pick. Origin tiles only when nothing else is left; the highest
  // layer unless the one under it offers more. A rule that leaves nothing hands over to the
  // wider one before it, so a pick always has a candidate while the queue is not empty.
  std::vector<BasketElement<Tile*>> ChoosePossibleTiles(int step,
                                                        const Baskets<Tile*>& baskets) const;
  // The same into a buffer the caller keeps, so a run of picks does not allocate.
  void ChoosePossibleTiles(int step, const Baskets<Tile*>& baskets,
                           std::vector<BasketElement<Tile*>>& out) const;
  // The same over any queue, given each element's layer and whether it is an origin tile.
  template <class T, class Layer, class IsOrigin>
  void ChoosePossibleTiles(int step, const Baskets<T>& baskets, std::vector<BasketElement<T>>& out,
                           Layer&& layer, IsOrigin&& isOrigin) const;

  // Every open tile a candidate and every candidate as likely: the rule tried last when the
  // authored one keeps ending without a clearable order. The symbol values are kept.
  FieldGenerationSettings Plainest() const;

 private:
  static int TruncatedAtLeastZero(float v);
};

template <class T, class Layer, class IsOrigin>
void FieldGenerationSettings::ChoosePossibleTiles(int step, const Baskets<T>& baskets,
                                                  std::vector<BasketElement<T>>& out, Layer&& layer,
                                                  IsOrigin&& isOrigin) const {
  using Element = BasketElement<T>;
  out.clear();
  const int depth = TruncatedAtLeastZero(activeOpenSequenceDepth.GetValue(step));
  const auto lists = baskets.Lists();
  const int64_t first = baskets.CurrentFirstQueueIndex();
  const int64_t last = std::min<int64_t>(first + depth, static_cast<int64_t>(lists.size()) - 1);
  auto each = [&](auto&& visit) {
    for (int64_t i = first; i <= last; ++i) {
      for (const Element& e : lists[static_cast<size_t>(i)]) visit(e);
    }
  };
  bool any = false;
  int maxZ = 0;
  each([&](const Element& e) {
    const int z = layer(e.Value);
    maxZ = any ? std::max(maxZ, z) : z;
    any = true;
  });
  if (!any) return;
  const int layers = TruncatedAtLeastZero(activeLayersCount.GetValue(step));
  const int64_t lowest = static_cast<int64_t>(maxZ) - layers;

  // C1: the candidates within reach of the highest layer; C2 the non-origin ones among them.
  bool allOrigin = true;
  size_t top = 0;
  size_t below = 0;
  each([&](const Element& e) {
    const int z = layer(e.Value);
    if (z < lowest) return;
    if (isOrigin(e.Value)) return;
    allOrigin = false;
    if (z == maxZ) ++top;
    if (z == maxZ - 1) ++below;
  });
  if (allOrigin) {
    each([&](const Element& e) {
      if (layer(e.Value) >= lowest) out.push_back(e);
    });
    return;
  }
  // The top layer may hold only origin tiles while the others lie two or more layers down:
  // then every non-origin candidate stays one.
  const bool topOnly = below <= top && top > 0;
  each([&](const Element& e) {
    const int z = layer(e.Value);
    if (z < lowest || isOrigin(e.Value)) return;
    if (!topOnly || z == maxZ) out.push_back(e);
  });
}

void to_json(nlohmann::json& j, const FieldGenerationSettings& s);
void from_json(const nlohmann::json& j, FieldGenerationSettings& s);

}  // namespace tc
