/*
 * Supplies the pairing generator with its tuning: sizes the curves to a field, turns the queue of
 * open tiles into the candidates of one pick, and stores the settings as JSON. InitFieldSize and
 * InitTilesCount scale the parameters by field extent and pair count. The picks read the depth and
 * layer parameters by pair step through the shared template in the header, while the weight
 * parameters are read by the generator. Plainest derives a looser copy and leaves the settings it
 * is called on unchanged.
 */
#include "gameplay/field/FieldGenerationSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "gameplay/field/JsonRead.h"
#include "gameplay/field/Tile.h"

namespace tc {

void FieldGenerationSettings::InitFieldSize(const VectorInt3& maxCellCoord) {
  pairsDistanceWeightX.InitScale(maxCellCoord.x);
  distanceInPairWeightX.InitScale(maxCellCoord.x);
  pairsDistanceWeightY.InitScale(maxCellCoord.y);
  distanceInPairWeightY.InitScale(maxCellCoord.y);
  pairsDistanceWeightZ.InitScale(maxCellCoord.z);
  distanceInPairWeightZ.InitScale(maxCellCoord.z);
}

// Steps count from 0, so the last one is the pair count minus one: 144 tiles make 72 pairs and a
// scale of 71. An odd tile is dropped by the integer division.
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
  // Layer and origin are read from the tile at the time of the pick; the generator passes its own
  // accessors to the same template instead.
  ChoosePossibleTiles(
      step, baskets, out, [](Tile* t) { return t->CellCoord.z; },
      [](Tile* t) { return t->pairingInfo.IsOrigin; });
}

int FieldGenerationSettings::TruncatedAtLeastZero(float v) {
  // Written as a negation so that NaN, which fails every comparison, also gives 0.
  if (!(v > 0.f)) return 0;
  // The int maximum rounds up to 2147483648 as a float, and converting that to int would be
  // undefined, so values from there on are clamped.
  if (v >= static_cast<float>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

FieldGenerationSettings FieldGenerationSettings::Plainest() const {
  FieldGenerationSettings plain;
  const float everything = static_cast<float>(std::numeric_limits<int>::max());
  // Lifts the depth and layer limits only. The preference for non-origin tiles and for the top
  // layer sits in ChoosePossibleTiles and still applies.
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

// The keys have to match those written by to_json, or a saved value does not find its way back.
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
