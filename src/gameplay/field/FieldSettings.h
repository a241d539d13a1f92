#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "gameplay/field/TileOption.h"
#include "gameplay/field/TileTypes.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "runtime/ConsumableType.h"
#include "runtime/TrajectoryParameters.h"

namespace tc {

// How one special kind looks on its tile.
struct SpecialTileViewDesc {
  TileType type = TileType::None;
  Sprite overlayIcon;
  platform::Vector3 overlayIconPosition;
  Sprite overlaySprite;
  platform::Vector3 overlaySpritePosition{-0.59f, 0.77f, -0.0003f};
  bool showCounter = false;
};

// What every tile reads: effects, animation and drawing-layer names, delays, the views of
// the special kinds and the fixed symbols of the special effects. Templates are named by the
// prepared object they instantiate. A scene component; tools make one without an object.
class TileSettings : public platform::Component {
 public:
  Sprite flowerSmallSprite;
  Sprite flowerBigSprite;
  std::vector<Sprite> frozenSpotSprites;
  platform::TemplateRef disappearEffectTemplate;
  platform::TemplateRef disappearByGavelEffectTemplate;
  platform::TemplateRef freezeEffectTemplate;
  platform::TemplateRef freezedEffectTemplate;
  platform::TemplateRef timerEffectTemplate;
  platform::TemplateRef timeBonusTileCompletionEffectTemplate;
  platform::TemplateRef flowerTileActivationEffectTemplate;
  platform::TemplateRef flowerTileGrowEffectTemplate;
  platform::TemplateRef flowerTileInfectionEffectTemplate;
  platform::TemplateRef freezingTileActivationEffectTemplate;
  platform::TemplateRef highlightTileEffectTemplate;
  platform::TemplateRef lightningTileEffectTemplate;
  platform::TemplateRef gavelTileEffectTemplate;
  platform::TemplateRef rabbitTileActivationEffectTemplate;
  platform::TemplateRef timeBonusTileActivationEffectTemplate;
  std::string effectAppear = "appear";
  std::string effectIdle = "idle";
  std::string effectWarning = "warning";
  std::string effectWarningLast = "warning_last";
  TrajectoryParameters moveTileEffectParameters{750, EasingFunction::Ease::Linear,
                                                EasingFunction::Ease::Linear};
  platform::Vector3 timeBonusTileEffectOffsets{-3.f, 0.f, 0.f};
  int32_t timeBonusTileEffectMoveDelay = 500;
  int32_t lightningDisappearDelay = 500;
  int32_t gavelDisappearDelay = 500;
  std::vector<SpecialTileViewDesc> specialTileDesc;
  // Added to a tile's box, which is centred on its face, for a tutorial hole over it; the
  // shipped settings reach the edge drawn below and to the right of the face.
  platform::Vector3 tutorialTileMaskOffset;
  platform::Vector3 tutorialTileMaskExpand;
  std::shared_ptr<const TileOption> flowerTileOption;
  std::shared_ptr<const TileOption> rabbitTileOption;
  std::shared_ptr<const TileOption> gavelTileOption;
  std::shared_ptr<const TileOption> lightningTileOption;
  std::string layerTilesName = "Tiles";
  std::string layerOverhudName = "OverHUD";
  std::string layerFXName = "FX";
  int32_t defaultLayerID = 0;
  int32_t ignoreRaycastLayerID = 0;

  void Serialize(platform::Archive& a) override;
};

// The field's settings: the tile sets a player can use, the tile template and the timings of
// the field's choreographies. A scene component; tools make one without an object.
class FieldSettings : public platform::Component {
 public:
  std::vector<TileSetDesc> tileSets;
  platform::TemplateRef tileTemplate;
  float appearOffsetMultiplier = 4.f;
  float appearOffsetDispersion = 0.5f;
  float appearCurveDispersion = 0.5f;
  float appearInterval = 9.f;
  TrajectoryParameters appearParameters{300, EasingFunction::Ease::EaseOutQuint,
                                        EasingFunction::Ease::Linear};
  int32_t lightningInterval = 200;
  int32_t gavelInterval = 1000;
  platform::TemplateRef shuffleEffectTemplate;
  TrajectoryParameters shuffleParametersAway{800, EasingFunction::Ease::EaseInSine,
                                             EasingFunction::Ease::Linear};
  TrajectoryParameters shuffleParametersBack{1200, EasingFunction::Ease::EaseOutSine,
                                             EasingFunction::Ease::Linear};
  platform::TemplateRef timeBonusEffectTemplate;
  platform::TemplateRef timerEffectTemplate;
  platform::Vector3 timeBonusEffectOffsets{0.f, -3.f, 0.f};
  int32_t timeBonusMinEffectEmissionPeriod = 100;
  int32_t timeBonusMaxEffectEmissionPeriod = 300;
  int32_t timeBonusCreditedTimePerEmission = 30000;
  float timeBonusSpeedUpCoef = 2.f;
  TrajectoryParameters timeBonusEffectParameters{750, EasingFunction::Ease::Linear,
                                                 EasingFunction::Ease::Linear};

  // The tile set of that tile-set item. A player may hold an item this build has no set for:
  // the first set stands in, logged; null only when there are no sets at all.
  const TileSetDesc* GetTileSet(ConsumableType type) const;

  // Tile sets may be given in place or by the name of their file under the data folder.
  void Serialize(platform::Archive& a) override;
  void Read(const nlohmann::json& j, const std::filesystem::path& dataDir);
};

// Keys equal to the field names; absent keys keep the defaults; a value of the wrong shape
// throws, naming the key.
void from_json(const nlohmann::json& j, SpecialTileViewDesc& d);
void from_json(const nlohmann::json& j, TileSettings& s);

}  // namespace tc
