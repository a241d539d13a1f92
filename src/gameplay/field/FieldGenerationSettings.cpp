#include "gameplay/field/FieldGenerationSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "gameplay/field/JsonRead.h"
#include "gameplay/field/Tile.h"

namespace tc {

namespace {

int TruncatedAtLeastZero(float v) {
  if (!(v > 0.f)) return 0;
  if (v >= static_cast<float>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

}  // namespace

void FieldGenerationSettings::InitFieldSize(const VectorInt3& maxCellCoord) {
  pairsDistanceWeightX.InitScale(maxCellCoord.x);
  distanceInPairWeightX.InitScale(maxCellCoord.x);
  pairsDistanceWeightY.InitScale(maxCellCoord.y);
  distanceInPairWeightY.InitScale(maxCellCoord.y);
  pairsDistanceWeightZ.InitScale(maxCellCoord.z);
  distanceInPairWeightZ.InitScale(maxCellCoord.z);
}

void FieldGenerationSettings::InitTilesCount(int tilesCount) {
  activeOpenSequenceDepth.InitScale(tilesCount / 2 - 1);
  activeLayersCount.InitScale(tilesCount / 2 - 1);
}

std::vector<BasketElement<Tile*>> FieldGenerationSettings::ChoosePossibleTiles(
    int step, const Baskets<Tile*>& baskets) const {
  std::vector<BasketElement<Tile*>> out;
  ChoosePossibleTiles(step, baskets, out);
  return out;
}

void FieldGenerationSettings::ChoosePossibleTiles(int step, const Baskets<Tile*>& baskets,
                                                  std::vector<BasketElement<Tile*>>& out) const {
  using Element = BasketElement<Tile*>;
  out.clear();
  const int depth = TruncatedAtLeastZero(activeOpenSequenceDepth.GetValue(step));
  const auto& lists = baskets.Lists();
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
    maxZ = any ? std::max(maxZ, e.Value->CellCoord.z) : e.Value->CellCoord.z;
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
    const int z = e.Value->CellCoord.z;
    if (z < lowest) return;
    if (e.Value->pairingInfo.IsOrigin) return;
    allOrigin = false;
    if (z == maxZ) ++top;
    if (z == maxZ - 1) ++below;
  });
  if (allOrigin) {
    each([&](const Element& e) {
      if (e.Value->CellCoord.z >= lowest) out.push_back(e);
    });
    return;
  }
  // The top layer may hold only origin tiles while the others lie two or more layers down:
  // then every non-origin candidate stays one.
  const bool topOnly = below <= top && top > 0;
  each([&](const Element& e) {
    const int z = e.Value->CellCoord.z;
    if (z < lowest || e.Value->pairingInfo.IsOrigin) return;
    if (!topOnly || z == maxZ) out.push_back(e);
  });
}

FieldGenerationSettings FieldGenerationSettings::Plainest() const {
  FieldGenerationSettings plain;
  const float everything = static_cast<float>(std::numeric_limits<int>::max());
  plain.activeOpenSequenceDepth.curve = platform::AnimationCurve::Constant(everything);
  plain.activeLayersCount.curve = platform::AnimationCurve::Constant(everything);
  for (RandomParameter* p :
       {&plain.pairsDistanceWeightX, &plain.pairsDistanceWeightY, &plain.pairsDistanceWeightZ,
        &plain.distanceInPairWeightX, &plain.distanceInPairWeightY, &plain.distanceInPairWeightZ}) {
    p->curve = platform::AnimationCurve::Constant(1.f);
  }
  plain.symbolsFillingCenter = symbolsFillingCenter;
  plain.theSameSymbolUsageProbabilityOnStart = theSameSymbolUsageProbabilityOnStart;
  return plain;
}

void to_json(nlohmann::json& j, const FieldGenerationSettings& s) {
  j = nlohmann::json{
      {"activeOpenSequenceDepth", s.activeOpenSequenceDepth},
      {"activeLayersCount", s.activeLayersCount},
      {"pairsDistanceWeightX", s.pairsDistanceWeightX},
      {"pairsDistanceWeightY", s.pairsDistanceWeightY},
      {"pairsDistanceWeightZ", s.pairsDistanceWeightZ},
      {"distanceInPairWeightX", s.distanceInPairWeightX},
      {"distanceInPairWeightY", s.distanceInPairWeightY},
      {"distanceInPairWeightZ", s.distanceInPairWeightZ},
      {"symbolsFillingCenter", s.symbolsFillingCenter},
      {"theSameSymbolUsageProbabilityOnStart", s.theSameSymbolUsageProbabilityOnStart}};
}

void from_json(const nlohmann::json& j, FieldGenerationSettings& s) {
  using fieldjson::ReadKey;
  ReadKey(j, "activeOpenSequenceDepth", s.activeOpenSequenceDepth);
  ReadKey(j, "activeLayersCount", s.activeLayersCount);
  ReadKey(j, "pairsDistanceWeightX", s.pairsDistanceWeightX);
  ReadKey(j, "pairsDistanceWeightY", s.pairsDistanceWeightY);
  ReadKey(j, "pairsDistanceWeightZ", s.pairsDistanceWeightZ);
  ReadKey(j, "distanceInPairWeightX", s.distanceInPairWeightX);
  ReadKey(j, "distanceInPairWeightY", s.distanceInPairWeightY);
  ReadKey(j, "distanceInPairWeightZ", s.distanceInPairWeightZ);
  ReadKey(j, "symbolsFillingCenter", s.symbolsFillingCenter);
  ReadKey(j, "theSameSymbolUsageProbabilityOnStart", s.theSameSymbolUsageProbabilityOnStart);
}

}  // namespace tc
