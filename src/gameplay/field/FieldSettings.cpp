#include "gameplay/field/FieldSettings.h"

#include "gameplay/field/JsonRead.h"
#include "runtime/LogUtils.h"

namespace tc {

using fieldjson::ReadKey;

const TileSetDesc* FieldSettings::GetTileSet(int32_t type) const {
  for (const auto& set : tileSets) {
    if (set.type == type) return &set;
  }
  if (tileSets.empty()) {
    LogUtils::LogErrorFormat("FieldSettings.GetTileSet: no tile sets, wanted {0}", type);
    return nullptr;
  }
  LogUtils::LogErrorFormat("FieldSettings.GetTileSet: no tile set {0}, using {1}", type,
                           tileSets.front().type);
  return &tileSets.front();
}

void from_json(const nlohmann::json& j, SpecialTileViewDesc& d) {
  ReadKey(j, "type", d.type);
  ReadKey(j, "overlayIcon", d.overlayIcon);
  ReadKey(j, "overlayIconPosition", d.overlayIconPosition);
  ReadKey(j, "overlaySprite", d.overlaySprite);
  ReadKey(j, "overlaySpritePosition", d.overlaySpritePosition);
  ReadKey(j, "showCounter", d.showCounter);
}

void from_json(const nlohmann::json& j, TileSettings& s) {
  ReadKey(j, "flowerSmallSprite", s.flowerSmallSprite);
  ReadKey(j, "flowerBigSprite", s.flowerBigSprite);
  ReadKey(j, "frozenSpotSprites", s.frozenSpotSprites);
  ReadKey(j, "disappearEffectTemplate", s.disappearEffectTemplate);
  ReadKey(j, "disappearByGavelEffectTemplate", s.disappearByGavelEffectTemplate);
  ReadKey(j, "freezeEffectTemplate", s.freezeEffectTemplate);
  ReadKey(j, "freezedEffectTemplate", s.freezedEffectTemplate);
  ReadKey(j, "timerEffectTemplate", s.timerEffectTemplate);
  ReadKey(j, "timeBonusTileCompletionEffectTemplate", s.timeBonusTileCompletionEffectTemplate);
  ReadKey(j, "flowerTileActivationEffectTemplate", s.flowerTileActivationEffectTemplate);
  ReadKey(j, "flowerTileGrowEffectTemplate", s.flowerTileGrowEffectTemplate);
  ReadKey(j, "flowerTileInfectionEffectTemplate", s.flowerTileInfectionEffectTemplate);
  ReadKey(j, "freezingTileActivationEffectTemplate", s.freezingTileActivationEffectTemplate);
  ReadKey(j, "highlightTileEffectTemplate", s.highlightTileEffectTemplate);
  ReadKey(j, "lightningTileEffectTemplate", s.lightningTileEffectTemplate);
  ReadKey(j, "gavelTileEffectTemplate", s.gavelTileEffectTemplate);
  ReadKey(j, "rabbitTileActivationEffectTemplate", s.rabbitTileActivationEffectTemplate);
  ReadKey(j, "timeBonusTileActivationEffectTemplate", s.timeBonusTileActivationEffectTemplate);
  ReadKey(j, "effectAppear", s.effectAppear);
  ReadKey(j, "effectIdle", s.effectIdle);
  ReadKey(j, "effectWarning", s.effectWarning);
  ReadKey(j, "effectWarningLast", s.effectWarningLast);
  ReadKey(j, "moveTileEffectParameters", s.moveTileEffectParameters);
  ReadKey(j, "timeBonusTileEffectOffsets", s.timeBonusTileEffectOffsets);
  ReadKey(j, "timeBonusTileEffectMoveDelay", s.timeBonusTileEffectMoveDelay);
  ReadKey(j, "lightningDisappearDelay", s.lightningDisappearDelay);
  ReadKey(j, "gavelDisappearDelay", s.gavelDisappearDelay);
  ReadKey(j, "specialTileDesc", s.specialTileDesc);
  ReadKey(j, "tutorialTileMaskOffset", s.tutorialTileMaskOffset);
  ReadKey(j, "tutorialTileMaskExpand", s.tutorialTileMaskExpand);
  ReadKey(j, "flowerTileOption", s.flowerTileOption);
  ReadKey(j, "rabbitTileOption", s.rabbitTileOption);
  ReadKey(j, "gavelTileOption", s.gavelTileOption);
  ReadKey(j, "lightningTileOption", s.lightningTileOption);
  ReadKey(j, "layerTilesName", s.layerTilesName);
  ReadKey(j, "layerOverhudName", s.layerOverhudName);
  ReadKey(j, "layerFXName", s.layerFXName);
  ReadKey(j, "defaultLayerID", s.defaultLayerID);
  ReadKey(j, "ignoreRaycastLayerID", s.ignoreRaycastLayerID);
}

void from_json(const nlohmann::json& j, FieldSettings& s) {
  ReadKey(j, "tileSets", s.tileSets);
  ReadKey(j, "tileTemplate", s.tileTemplate);
  ReadKey(j, "appearOffsetMultiplier", s.appearOffsetMultiplier);
  ReadKey(j, "appearOffsetDispersion", s.appearOffsetDispersion);
  ReadKey(j, "appearCurveDispersion", s.appearCurveDispersion);
  ReadKey(j, "appearInterval", s.appearInterval);
  ReadKey(j, "appearParameters", s.appearParameters);
  ReadKey(j, "lightningInterval", s.lightningInterval);
  ReadKey(j, "gavelInterval", s.gavelInterval);
  ReadKey(j, "shuffleEffectTemplate", s.shuffleEffectTemplate);
  ReadKey(j, "shuffleParametersAway", s.shuffleParametersAway);
  ReadKey(j, "shuffleParametersBack", s.shuffleParametersBack);
  ReadKey(j, "timeBonusEffectTemplate", s.timeBonusEffectTemplate);
  ReadKey(j, "timerEffectTemplate", s.timerEffectTemplate);
  ReadKey(j, "timeBonusEffectOffsets", s.timeBonusEffectOffsets);
  ReadKey(j, "timeBonusMinEffectEmissionPeriod", s.timeBonusMinEffectEmissionPeriod);
  ReadKey(j, "timeBonusMaxEffectEmissionPeriod", s.timeBonusMaxEffectEmissionPeriod);
  ReadKey(j, "timeBonusCreditedTimePerEmission", s.timeBonusCreditedTimePerEmission);
  ReadKey(j, "timeBonusSpeedUpCoef", s.timeBonusSpeedUpCoef);
  ReadKey(j, "timeBonusEffectParameters", s.timeBonusEffectParameters);
}

}  // namespace tc
