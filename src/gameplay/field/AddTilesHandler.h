#pragma once

#include <vector>

#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/SpecialTileEvents.h"

namespace tc {

// Grows new pairs on free places of the field (an unmatched flower tile). Added pairs take
// pair numbers below every pair on the field, so the recorded order takes them first.
class AddTilesHandler : public FieldEventHandler<EvAddPairs> {
 public:
  void OnEvent(const EvAddPairs& ev) override;
  std::vector<TilePair> AddTilePairsToRandomPositions(int count);

 private:
  std::vector<VectorInt3> GetFreeCells() const;
};

// The lowest pair number of the field's tiles; `fallback` when none has a pair.
int32_t LowestPairNumber(const std::vector<Tile*>& tiles, int32_t fallback);

}  // namespace tc
