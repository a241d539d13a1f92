#pragma once

#include <functional>
#include <vector>

#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/SpecialTileEvents.h"

namespace tc {

// Gives pairs that can be taken now or soon one new symbol (a matched rabbit tile). Changed
// pairs take pair numbers below every pair on the field, the first chosen the lowest.
class ChangePairsOptionsHandler : public FieldEventHandler<EvChangePairsOptions> {
 public:
  void OnEvent(const EvChangePairsOptions& ev) override;
  std::vector<TilePair> SelectCurrentMatchingPairs(int count,
                                                   const std::function<bool(const Tile&)>& pass) const;

  // Pairs changed since the handler was made.
  int32_t ChangedPairsCount() const { return changed_; }

 private:
  int32_t changed_ = 0;
};

}  // namespace tc
