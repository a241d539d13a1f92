#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/TileTypes.h"

namespace tc {

struct TileOption;

// Grow this many new pairs onto free places of the field (an unmatched flower tile).
struct EvAddPairs {
  EvAddPairs() = default;
  EvAddPairs(TileType type, int32_t count) : optionType(type), pairsCount(count) {}
  TileType optionType = TileType::Basic;
  int32_t pairsCount = 0;
};

// The pairs just added to the field; possibly none.
struct EvPairsAdded {
  EvPairsAdded() = default;
  explicit EvPairsAdded(std::vector<TilePair> p) : pairs(std::move(p)) {}
  std::vector<TilePair> pairs;
};

// Give up to this many pairs that can be taken soon this symbol (a matched rabbit tile).
struct EvChangePairsOptions {
  EvChangePairsOptions() = default;
  EvChangePairsOptions(std::shared_ptr<const TileOption> option, int32_t count)
      : tileOption(std::move(option)), pairsCount(count) {}
  std::shared_ptr<const TileOption> tileOption;
  int32_t pairsCount = 0;
};

// A freezing tile ran out unmatched.
struct EvTileFreezed {};

}  // namespace tc
