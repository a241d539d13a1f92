#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>

namespace tc {

class Tile;

// How many special tiles of each kind a level places.
struct SpecialTilesGameConfig {
  int32_t flowerTilesCount = 0;
  int32_t hiddenTilesCount = 0;
  int32_t lockedTilesCount = 0;
  int32_t rabbitTilesCount = 0;
  int32_t freezingTilesCount = 0;
  int32_t timerTilesCount = 0;

  SpecialTilesGameConfig() = default;
  // Counts the locked tiles among them; every other count is 0.
  explicit SpecialTilesGameConfig(std::span<Tile* const> tiles);

  int32_t GetSpecialTilesCount() const {
    return flowerTilesCount + hiddenTilesCount + lockedTilesCount + rabbitTilesCount +
           freezingTilesCount + timerTilesCount;
  }
};

void to_json(nlohmann::json& j, const SpecialTilesGameConfig& s);
void from_json(const nlohmann::json& j, SpecialTilesGameConfig& s);

}  // namespace tc
