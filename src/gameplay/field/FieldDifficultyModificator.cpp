/*
 * Adjusts a level's generation settings, suit weights and special-tile counts to a skill value by
 * reading curves at that skill. from_json fills the curves; the three Update methods then copy
 * their input, change the copy and return it. The curves are applied in three ways: as multipliers
 * for generation settings, as a replacement for suit weights and as a rounded amount added to
 * special-tile counts.
 */
#include "gameplay/field/FieldDifficultyModificator.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "gameplay/field/JsonRead.h"

namespace tc {

namespace {

float At(const platform::AnimationCurve& curve, int32_t skill) {
  return curve.Evaluate(static_cast<float>(skill));
}

void Curve(const nlohmann::json& j, const char* key, platform::AnimationCurve& out) {
  if (!j.is_object() || !j.contains(key)) {
    throw std::runtime_error(std::string("difficultyModificator: missing curve ") + key);
  }
  j.at(key).get_to(out);
}

}  // namespace

void FieldDifficultyModificator::ModifyCurve(platform::AnimationCurve& curve, float mult) {
  // The keys are changed in a copy and handed back through SetKeys as a whole; a key of value 4
  // with mult 1.5 ends at 6.
  std::vector<platform::Keyframe> keys = curve.keys();
  for (platform::Keyframe& key : keys) key.value *= mult;
  curve.SetKeys(std::move(keys));
}

int32_t FieldDifficultyModificator::SpecialTilesChange(int32_t was,
                                                      const platform::AnimationCurve& curve,
                                                      int32_t skill) {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  const auto change = static_cast<int64_t>(std::nearbyint(At(curve, skill)));
  // With was 3, a curve value of 2.5 rounds to 2 and gives 5, while 3.5 rounds to 4 and gives 7. A
  // was of 9 plus 4 stops at 10, and 2 minus 5 stops at 0. The sum is taken in 64 bits so that it
  // cannot overflow before the clamp.
  return static_cast<int32_t>(
      std::clamp<int64_t>(static_cast<int64_t>(was) + change, 0, MAX_SPECIAL_TILES));
}

FieldGenerationSettings FieldDifficultyModificator::UpdateFieldGenerationSettings(
    const FieldGenerationSettings& settings, int32_t skill) const {
  FieldGenerationSettings copy = settings;
  const FieldGenerationModificatorConfig& m = fieldGenerationModificator;
  // Pairs each parameter of the copy with its multiplier curve; the pointers on the left must
  // point into copy, because the loop below writes through them.
  const std::pair<RandomParameter*, const platform::AnimationCurve*> parameters[] = {
      {&copy.distanceInPairWeightX, &m.distanceInPairWeightX},
      {&copy.distanceInPairWeightY, &m.distanceInPairWeightY},
      {&copy.distanceInPairWeightZ, &m.distanceInPairWeightZ},
      {&copy.pairsDistanceWeightX, &m.pairsDistanceWeightX},
      {&copy.pairsDistanceWeightY, &m.pairsDistanceWeightY},
      {&copy.pairsDistanceWeightZ, &m.pairsDistanceWeightZ},
      {&copy.activeOpenSequenceDepth, &m.activeOpenSequenceDepth},
      {&copy.activeLayersCount, &m.activeLayersCount},
  };
  for (const auto& [parameter, modifier] : parameters) {
    ModifyCurve(parameter->curve, At(*modifier, skill));
    // The tables are built again from the bent curves.
    parameter->values.clear();
  }
  // Both this and the probability below are kept within 0 to 1 after scaling: 0.8 with a
  // multiplier of 1.5 gives 1.2 and is stored as 1.
  copy.symbolsFillingCenter =
      std::clamp(copy.symbolsFillingCenter * At(m.symbolsFillingCenter, skill), 0.f, 1.f);
  copy.theSameSymbolUsageProbabilityOnStart =
      std::clamp(copy.theSameSymbolUsageProbabilityOnStart *
                     At(m.theSameSymbolUsageProbabilityOnStart, skill),
                 0.f, 1.f);
  return copy;
}

TileSetSettings FieldDifficultyModificator::UpdateTileSetSettings(const TileSetSettings& settings,
                                                                  int32_t skill) const {
  TileSetSettings copy = settings;
  for (TileSuitSettings& suit : copy.tileSuitWeights) {
    const auto modifier =
        std::find_if(tileSuitWeightsModificator.begin(), tileSuitWeightsModificator.end(),
                     [&](const TileSuitWeightModificator& w) {
                       return w.tileSuitType == suit.tileSuitType;
                     });
    // A suit without a modifier keeps its authored weight. Otherwise the curve value replaces the
    // weight instead of scaling it, and the first entry wins when a suit is listed twice.
    if (modifier != tileSuitWeightsModificator.end()) {
      suit.weight = At(modifier->tilesModificator, skill);
    }
  }
  return copy;
}

SpecialTilesGameConfig FieldDifficultyModificator::UpdateSpecialTiles(
    const SpecialTilesGameConfig& cfg, int32_t skill, bool hasTimer) const {
  const SpecialTilesModificatorConfig& m = specialTilesModificator;
  SpecialTilesGameConfig out = cfg;
  out.flowerTilesCount = SpecialTilesChange(cfg.flowerTilesCount, m.flowerTilesCount, skill);
  out.hiddenTilesCount = SpecialTilesChange(cfg.hiddenTilesCount, m.hiddenTilesCount, skill);
  out.lockedTilesCount = SpecialTilesChange(cfg.lockedTilesCount, m.lockedTilesCount, skill);
  out.rabbitTilesCount = SpecialTilesChange(cfg.rabbitTilesCount, m.rabbitTilesCount, skill);
  out.freezingTilesCount =
      SpecialTilesChange(cfg.freezingTilesCount, m.freezingTilesCount, skill);
  // Without a timer the count is forced to 0, even when the level's configuration asks for timer
  // tiles.
  out.timerTilesCount =
      hasTimer ? SpecialTilesChange(cfg.timerTilesCount, m.timerTilesCount, skill) : 0;
  return out;
}

void from_json(const nlohmann::json& j, FieldDifficultyModificator& m) {
  // The throw branch leaves the other operand's type as it is, so the reference binds to the
  // element inside j without a copy.
  const nlohmann::json& s = j.is_object() && j.contains("specialTilesModificator")
                                ? j.at("specialTilesModificator")
                                : throw std::runtime_error(
                                      "difficultyModificator: missing specialTilesModificator");
  SpecialTilesModificatorConfig& st = m.specialTilesModificator;
  Curve(s, "flowerTilesCount", st.flowerTilesCount);
  Curve(s, "hiddenTilesCount", st.hiddenTilesCount);
  Curve(s, "lockedTilesCount", st.lockedTilesCount);
  Curve(s, "rabbitTilesCount", st.rabbitTilesCount);
  Curve(s, "freezingTilesCount", st.freezingTilesCount);
  Curve(s, "timerTilesCount", st.timerTilesCount);

  const nlohmann::json& g = j.contains("fieldGenerationModificator")
                                ? j.at("fieldGenerationModificator")
                                : throw std::runtime_error(
                                      "difficultyModificator: missing fieldGenerationModificator");
  FieldGenerationModificatorConfig& fg = m.fieldGenerationModificator;
  Curve(g, "activeOpenSequenceDepth", fg.activeOpenSequenceDepth);
  Curve(g, "activeLayersCount", fg.activeLayersCount);
  Curve(g, "pairsDistanceWeightX", fg.pairsDistanceWeightX);
  Curve(g, "pairsDistanceWeightY", fg.pairsDistanceWeightY);
  Curve(g, "pairsDistanceWeightZ", fg.pairsDistanceWeightZ);
  Curve(g, "distanceInPairWeightX", fg.distanceInPairWeightX);
  Curve(g, "distanceInPairWeightY", fg.distanceInPairWeightY);
  Curve(g, "distanceInPairWeightZ", fg.distanceInPairWeightZ);
  Curve(g, "symbolsFillingCenter", fg.symbolsFillingCenter);
  Curve(g, "theSameSymbolUsageProbabilityOnStart", fg.theSameSymbolUsageProbabilityOnStart);

  // Reading replaces the list instead of adding to it. The key is optional, unlike the two
  // sections above: without it the list stays empty and UpdateTileSetSettings leaves the suit
  // weights alone.
  m.tileSuitWeightsModificator.clear();
  if (j.contains("tileSuitWeightsModificator")) {
    const nlohmann::json& list = j.at("tileSuitWeightsModificator");
    if (!list.is_array()) {
      throw std::runtime_error("difficultyModificator: tileSuitWeightsModificator is not a list");
    }
    for (const nlohmann::json& entry : list) {
      TileSuitWeightModificator w;
      fieldjson::ReadKey(entry, "tileSuitType", w.tileSuitType);
      Curve(entry, "tilesModificator", w.tilesModificator);
      m.tileSuitWeightsModificator.push_back(std::move(w));
    }
  }
}

}  // namespace tc
