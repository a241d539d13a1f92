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
  if (v >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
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
  using Element = BasketElement<Tile*>;
  const int depth = TruncatedAtLeastZero(activeOpenSequenceDepth.GetValue(step));
  std::vector<Element> c = baskets.Get(depth);
  if (c.empty()) return c;
  int maxZ = c.front().Value->CellCoord.z;
  for (const Element& e : c) maxZ = std::max(maxZ, e.Value->CellCoord.z);
  const int layers = TruncatedAtLeastZero(activeLayersCount.GetValue(step));
  const int64_t lowest = static_cast<int64_t>(maxZ) - layers;

  std::vector<Element> c1;
  bool allOrigin = true;
  for (const Element& e : c) {
    if (e.Value->CellCoord.z < lowest) continue;
    c1.push_back(e);
    allOrigin = allOrigin && e.Value->pairingInfo.IsOrigin;
  }
  if (allOrigin) return c1;

  std::vector<Element> c2;
  std::vector<Element> top;
  size_t below = 0;
  for (const Element& e : c1) {
    if (e.Value->pairingInfo.IsOrigin) continue;
    c2.push_back(e);
    if (e.Value->CellCoord.z == maxZ) top.push_back(e);
    if (e.Value->CellCoord.z == maxZ - 1) ++below;
  }
  if (below > top.size()) return c2;
  // The top layer may hold only origin tiles while the others lie two or more layers down.
  return top.empty() ? c2 : top;
}

FieldGenerationSettings FieldGenerationSettings::Plainest() const {
  FieldGenerationSettings plain;
  const float everything = static_cast<float>(std::numeric_limits<int>::max());
  plain.activeOpenSequenceDepth.curve = AnimationCurve::Constant(everything);
  plain.activeLayersCount.curve = AnimationCurve::Constant(everything);
  for (RandomParameter* p : {&plain.pairsDistanceWeightX, &plain.pairsDistanceWeightY,
                             &plain.pairsDistanceWeightZ, &plain.distanceInPairWeightX,
                             &plain.distanceInPairWeightY, &plain.distanceInPairWeightZ}) {
    p->curve = AnimationCurve::Constant(1.f);
  }
  plain.symbolsFillingCenter = symbolsFillingCenter;
  plain.theSameSymbolUsageProbabilityOnStart = theSameSymbolUsageProbabilityOnStart;
  return plain;
}

void to_json(nlohmann::json& j, const FieldGenerationSettings& s) {
  j = nlohmann::json{{"activeOpenSequenceDepth", s.activeOpenSequenceDepth},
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
