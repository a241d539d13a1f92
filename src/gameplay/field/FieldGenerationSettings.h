#pragma once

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

  // Every open tile a candidate and every candidate as likely: the rule tried last when the
  // authored one keeps ending without a clearable order. The symbol values are kept.
  FieldGenerationSettings Plainest() const;
};

void to_json(nlohmann::json& j, const FieldGenerationSettings& s);
void from_json(const nlohmann::json& j, FieldGenerationSettings& s);

}  // namespace tc
