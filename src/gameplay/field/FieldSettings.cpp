/*
 * Fills the tile and field settings from JSON and picks the tile set for an item. Each Serialize
 * wraps its key reader in ReadAssetThenKeys, which runs it on a named settings file first and on
 * the component's own keys after that. The same key readers also serve from_json and Read, which
 * take plain JSON and do not look for an "asset" key. Readers write straight into the target
 * object, so defaults, file values and component values layer over each other in that order.
 */
#include "gameplay/field/FieldSettings.h"

#include "gameplay/field/JsonRead.h"
#include "gameplay/field/LevelFile.h"
#include "platform/engine/Engine.h"
#include "runtime/LogUtils.h"

namespace tc {

using fieldjson::KeySource;
using fieldjson::ReadKey;

namespace {

// Declared ahead because the public methods use these readers before their bodies at the end. The
// unnamed namespace blocks of one source file are the same namespace, so declarations and
// definitions match.
void ReadTileSettings(const KeySource& j, TileSettings& s);
void ReadFieldSettings(const KeySource& j, FieldSettings& s, const std::filesystem::path& dataDir);

}  // namespace

// The first set of the wanted type wins when a type is listed twice. The result points into
// tileSets, so it must not be kept across a change of that vector.
const TileSetDesc* FieldSettings::GetTileSet(ConsumableType type) const {
  for (const auto& set : tileSets) {
    if (set.type == type) return &set;
  }
  // Has to come before the fallback, since front() on an empty vector is undefined.
  if (tileSets.empty()) {
    LogUtils::LogErrorFormat("FieldSettings.GetTileSet: no tile sets, wanted {0}", type);
    return nullptr;
  }
  LogUtils::LogErrorFormat("FieldSettings.GetTileSet: no tile set {0}, using {1}", type,
                           tileSets.front().type);
  return &tileSets.front();
}

// nlohmann finds this overload by argument type when converting a SpecialTileViewDesc, so it has
// to stay in the namespace of that type.
void from_json(const nlohmann::json& j, SpecialTileViewDesc& d) {
  ReadKey(j, "type", d.type);
  ReadKey(j, "overlayIcon", d.overlayIcon);
  ReadKey(j, "overlayIconPosition", d.overlayIconPosition);
  ReadKey(j, "overlaySprite", d.overlaySprite);
  ReadKey(j, "overlaySpritePosition", d.overlaySpritePosition);
  ReadKey(j, "showCounter", d.showCounter);
}

// Shares the reader with Serialize, so a new key needs adding in one place only.
void from_json(const nlohmann::json& j, TileSettings& s) { ReadTileSettings(j, s); }

namespace {

// A scene component may name its settings file ("asset": "field/tile_settings"); keys given
// beside it override the file's.
template <class Read>
void ReadAssetThenKeys(const KeySource& source, Read&& read) {
  // The reader can run twice on the same target, which works because absent keys leave a field
  // alone. If the file sets gavelInterval to 800 and the component gives 1200, the first pass
  // stores 800 and the second 1200; a key found only in the file keeps the file's value.
  const nlohmann::json* asset = source.Find("asset");
  if (asset) {
    const platform::Engine* engine = platform::Engine::CurrentOrNull();
    // Without a current engine the data folder is an empty path.
    const nlohmann::json file =
        LevelFile::ResolveAsset(*asset, engine ? engine->DataDir() : std::filesystem::path());
    // Thrown before either pass, so a settings file that does not resolve to an object leaves the
    // target as it was.
    if (!file.is_object()) throw std::invalid_argument("asset: no such settings file");
    read(KeySource(file));
  }
  read(source);
}

}  // namespace

void TileSettings::Serialize(platform::Archive& a) {
  fieldjson::ReadSettings(a, [&](const KeySource& source) {
    ReadAssetThenKeys(source, [&](const KeySource& keys) { ReadTileSettings(keys, *this); });
  });
}

// For callers that have the JSON and the data folder at hand; no engine is consulted here.
void FieldSettings::Read(const nlohmann::json& j, const std::filesystem::path& dataDir) {
  ReadFieldSettings(j, *this, dataDir);
}

// The data folder is needed a second time here, because tile sets inside the settings may
// themselves be file names.
void FieldSettings::Serialize(platform::Archive& a) {
  const platform::Engine* engine = platform::Engine::CurrentOrNull();
  fieldjson::ReadSettings(a, [&](const KeySource& source) {
    ReadAssetThenKeys(source, [&](const KeySource& keys) {
      ReadFieldSettings(keys, *this, engine ? engine->DataDir() : std::filesystem::path());
    });
  });
}

namespace {

// Each key is spelled exactly like its field, and a new field stays at its default until it gets a
// line here. A value that throws partway leaves the keys read before it already applied.
void ReadTileSettings(const KeySource& j, TileSettings& s) {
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
  // CheckFieldTemplates requires these four animation names in every countdown effect that is set,
  // so changing one means changing the skeleton data too.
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

void ReadFieldSettings(const KeySource& j, FieldSettings& s, const std::filesystem::path& dataDir) {
  // Entries may be objects or file names, so each is resolved into a fresh array before the list
  // is converted as a whole. If one entry fails to resolve, s.tileSets has not been touched yet.
  if (const nlohmann::json* sets = j.Find("tileSets")) {
    try {
      nlohmann::json resolved = nlohmann::json::array();
      for (const nlohmann::json& set : *sets)
        resolved.push_back(LevelFile::ResolveAsset(set, dataDir));
      fieldjson::ReadValue(resolved, s.tileSets);
    } catch (const std::exception& e) {
      // Rethrown with the key in front, as the failure comes from inside an entry and would not
      // say which setting it belongs to.
      throw std::invalid_argument(std::string("tileSets: ") + e.what());
    }
  }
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
  // TileSettings reads a key of the same name into a field of its own; setting one does not set
  // the other.
  ReadKey(j, "timerEffectTemplate", s.timerEffectTemplate);
  ReadKey(j, "timeBonusEffectOffsets", s.timeBonusEffectOffsets);
  ReadKey(j, "timeBonusMinEffectEmissionPeriod", s.timeBonusMinEffectEmissionPeriod);
  ReadKey(j, "timeBonusMaxEffectEmissionPeriod", s.timeBonusMaxEffectEmissionPeriod);
  ReadKey(j, "timeBonusCreditedTimePerEmission", s.timeBonusCreditedTimePerEmission);
  ReadKey(j, "timeBonusSpeedUpCoef", s.timeBonusSpeedUpCoef);
  ReadKey(j, "timeBonusEffectParameters", s.timeBonusEffectParameters);
}

}  // namespace

}  // namespace tc
