#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "gameplay/field/FieldGenerationSettings.h"
#include "gameplay/field/SpecialTilesGameConfig.h"
#include "gameplay/field/TileSetSettings.h"
#include "gameplay/field/TileTypes.h"
#include "platform/engine/AnimationCurve.h"

namespace tc {

// Count changes of each special-tile kind over the player's skill.
struct SpecialTilesModificatorConfig {
  platform::AnimationCurve flowerTilesCount;
  platform::AnimationCurve hiddenTilesCount;
  platform::AnimationCurve lockedTilesCount;
  platform::AnimationCurve rabbitTilesCount;
  platform::AnimationCurve freezingTilesCount;
  platform::AnimationCurve timerTilesCount;
};

// Multipliers of the generation settings over the player's skill.
struct FieldGenerationModificatorConfig {
  platform::AnimationCurve activeOpenSequenceDepth;
  platform::AnimationCurve activeLayersCount;
  platform::AnimationCurve pairsDistanceWeightX;
  platform::AnimationCurve pairsDistanceWeightY;
  platform::AnimationCurve pairsDistanceWeightZ;
  platform::AnimationCurve distanceInPairWeightX;
  platform::AnimationCurve distanceInPairWeightY;
  platform::AnimationCurve distanceInPairWeightZ;
  platform::AnimationCurve symbolsFillingCenter;
  platform::AnimationCurve theSameSymbolUsageProbabilityOnStart;
};

// A suit's weight over the player's skill.
struct TileSuitWeightModificator {
  TileSuitType tileSuitType = TileSuitType::None;
  platform::AnimationCurve tilesModificator;
};

// Bends a level's generation by the player's skill (0 to 10). Every operation works on a copy
// and leaves the authored records as they are.
class FieldDifficultyModificator {
 public:
  static constexpr int32_t MAX_SPECIAL_TILES = 10;

  SpecialTilesModificatorConfig specialTilesModificator;
  FieldGenerationModificatorConfig fieldGenerationModificator;
  std::vector<TileSuitWeightModificator> tileSuitWeightsModificator;

  FieldGenerationSettings UpdateFieldGenerationSettings(const FieldGenerationSettings& settings,
                                                        int32_t skill) const;
  TileSetSettings UpdateTileSetSettings(const TileSetSettings& settings, int32_t skill) const;
  SpecialTilesGameConfig UpdateSpecialTiles(const SpecialTilesGameConfig& cfg, int32_t skill,
                                            bool hasTimer) const;

  // was + the curve at skill (halves to the even neighbour), kept within 0 .. 10.
  static int32_t SpecialTilesChange(int32_t was, const platform::AnimationCurve& curve,
                                    int32_t skill);
  // Every key's value times mult; key times and tangents stay.
  static void ModifyCurve(platform::AnimationCurve& curve, float mult);
};

// Every curve must be present: a missing one is an error naming it.
void from_json(const nlohmann::json& j, FieldDifficultyModificator& m);

}  // namespace tc
