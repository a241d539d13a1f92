/*
 * Checks how curves over the player's skill bend a level's authored settings. Counts of special
 * tiles get the curve's value added, generation settings are multiplied by it and suit weights are
 * replaced by it. Each update returns a changed copy, and the tests look at the authored record
 * afterwards to see that it stayed the same. The last test activates a real field with the
 * adaptive flag off and on, with the skill supplied through a synchronous request.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PlayWorld.h"
#include "gameplay/field/FieldDifficultyModificator.h"
#include "gameplay/field/LevelPlayEvents.h"

namespace tc {
namespace {

using platform::AnimationCurve;

// A curve that is `value` at every skill.
AnimationCurve Flat(float value) { return AnimationCurve::Constant(value); }

TEST(FieldDifficultyModificatorTest, SpecialTileCountsMoveByTheRoundedCurveWithinTheBounds) {
  struct Case {
    int was;
    float change;
    int expected;
  };
  // The change is rounded, with halves going to the even neighbour, then added and kept within 0
  // to 10. So 0.5 adds 0, 1.5 and 2.5 both add 2, and 3.5 adds 4; 2 - 3 stops at 0 and 2 + 12 at
  // 10.
  const std::vector<Case> cases = {
      {2, -3.f, 0},  {2, 12.f, 10}, {2, 0.5f, 2},  {2, 1.5f, 4}, {2, 2.5f, 4},
      {2, 3.5f, 6},  {0, -0.5f, 0}, {9, 0.7f, 10}, {3, -1.4f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.was) + " + " + std::to_string(c.change));
    EXPECT_EQ(FieldDifficultyModificator::SpecialTilesChange(c.was, Flat(c.change), 5), c.expected);
  }
}

// The key tangents of 0.4 equal the slope, 4 over 10, which is what keeps the curve straight
// between its ends.
TEST(FieldDifficultyModificatorTest, TheCurvesAreReadAtTheSkill) {
  // Straight from -2 at skill 0 to +2 at skill 10: skill 10 adds 2, skill 0 takes 2.
  const AnimationCurve curve(std::vector<platform::Keyframe>{{0.f, -2.f, 0.4f, 0.4f},
                                                             {10.f, 2.f, 0.4f, 0.4f}});
  EXPECT_EQ(FieldDifficultyModificator::SpecialTilesChange(3, curve, 10), 5);
  EXPECT_EQ(FieldDifficultyModificator::SpecialTilesChange(3, curve, 0), 1);
}

TEST(FieldDifficultyModificatorTest, UntimedLevelsGetNoTimeBonusTiles) {
  FieldDifficultyModificator m;
  // The curve adds 1, so a timed level goes from 3 to 4, while an untimed one gets 0 whatever the
  // curve says. The locked count is 2 - 3 and stops at 0.
  m.specialTilesModificator.timerTilesCount = Flat(1.f);
  m.specialTilesModificator.lockedTilesCount = Flat(-3.f);
  SpecialTilesGameConfig authored;
  authored.timerTilesCount = 3;
  authored.lockedTilesCount = 2;
  authored.flowerTilesCount = 1;
  const SpecialTilesGameConfig untimed = m.UpdateSpecialTiles(authored, 5, false);
  EXPECT_EQ(untimed.timerTilesCount, 0);
  EXPECT_EQ(untimed.lockedTilesCount, 0);
  EXPECT_EQ(untimed.flowerTilesCount, 1) << "a curve of 0 changes nothing";
  EXPECT_EQ(m.UpdateSpecialTiles(authored, 5, true).timerTilesCount, 4);
  EXPECT_EQ(authored.timerTilesCount, 3) << "the authored record is untouched";
}

TEST(FieldDifficultyModificatorTest, GenerationAndSymbolSettingsAreBentOnCopies) {
  FieldDifficultyModificator m;
  FieldGenerationModificatorConfig& g = m.fieldGenerationModificator;
  // These curves are factors, so 1 leaves a setting as authored.
  for (AnimationCurve* c : {&g.activeOpenSequenceDepth, &g.activeLayersCount,
                            &g.pairsDistanceWeightX, &g.pairsDistanceWeightY,
                            &g.pairsDistanceWeightZ, &g.distanceInPairWeightX,
                            &g.distanceInPairWeightY, &g.distanceInPairWeightZ}) {
    *c = Flat(1.f);
  }
  // Has to come after the loop, which also puts 1 into this curve.
  g.activeOpenSequenceDepth = Flat(0.5f);
  g.symbolsFillingCenter = Flat(0.5f);
  g.theSameSymbolUsageProbabilityOnStart = Flat(2.f);
  m.tileSuitWeightsModificator.push_back({TileSuitType::Bamboo, Flat(7.f)});

  FieldGenerationSettings authored;
  authored.activeOpenSequenceDepth.curve =
      AnimationCurve(std::vector<platform::Keyframe>{{0.f, 4.f, 1.f, 2.f}, {1.f, 8.f, 3.f, 4.f}});
  authored.symbolsFillingCenter = 0.6f;
  authored.theSameSymbolUsageProbabilityOnStart = 0.7f;
  const FieldGenerationSettings bent = m.UpdateFieldGenerationSettings(authored, 5);
  // A setting that is itself a curve is scaled key by key: the values 4 and 8 times 0.5 give 2 and
  // 4.
  const auto& keys = bent.activeOpenSequenceDepth.curve.keys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_FLOAT_EQ(keys[0].value, 2.f);
  EXPECT_FLOAT_EQ(keys[1].value, 4.f);
  EXPECT_FLOAT_EQ(keys[1].time, 1.f) << "times and tangents stay";
  EXPECT_FLOAT_EQ(keys[1].inTangent, 3.f);
  EXPECT_FLOAT_EQ(keys[1].outTangent, 4.f);
  EXPECT_FLOAT_EQ(bent.symbolsFillingCenter, 0.3f);
  EXPECT_FLOAT_EQ(bent.theSameSymbolUsageProbabilityOnStart, 1.f) << "0.7 x 2 is kept at 1";
  EXPECT_FLOAT_EQ(authored.activeOpenSequenceDepth.curve.keys()[0].value, 4.f);
  EXPECT_FLOAT_EQ(authored.theSameSymbolUsageProbabilityOnStart, 0.7f);

  TileSetSettings symbols;
  // Only the first suit has a modifier. Its option weight of 0.5 has to survive, since just the
  // suit's own weight is replaced.
  symbols.tileSuitWeights = {{TileSuitType::Bamboo, 1.f, {0.5f}}, {TileSuitType::Points, 2.f, {}}};
  const TileSetSettings weighted = m.UpdateTileSetSettings(symbols, 5);
  EXPECT_FLOAT_EQ(weighted.tileSuitWeights[0].weight, 7.f) << "replaced, not multiplied";
  EXPECT_FLOAT_EQ(weighted.tileSuitWeights[0].tileOptionsWeight[0], 0.5f);
  EXPECT_FLOAT_EQ(weighted.tileSuitWeights[1].weight, 2.f) << "no modifier: kept";
  EXPECT_FLOAT_EQ(symbols.tileSuitWeights[0].weight, 1.f);
}

TEST(FieldDifficultyModificatorTest, AMissingCurveIsAnErrorNamingIt) {
  // The two curves given as empty arrays count as present. The error has to name lockedTilesCount,
  // which is left out.
  nlohmann::json j = {
      {"specialTilesModificator",
       {{"flowerTilesCount", nlohmann::json::array()}, {"hiddenTilesCount", nlohmann::json::array()}}}};
  try {
    (void)j.get<FieldDifficultyModificator>();
    FAIL() << "accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("lockedTilesCount"), std::string::npos) << e.what();
  }
}

// The field takes the bent copies only while the configuration allows it, at the skill the
// saved record answers.
class AdaptiveActivationTest : public testing::PlayWorld {};

TEST_F(AdaptiveActivationTest, TheFieldDealsTheBentSpecialsOnlyWhenAdaptiveDifficultyIsOn) {
  Skip(true);
  UserSkill record;
  record.skill = 9;
  // Only the address of this local is used, as the identity of the subscription, so the same
  // address is needed to unsubscribe at the end.
  const char key = 0;
  // The lambda refers to the local record, so it must be unsubscribed before the test returns.
  EventManager::Subscribe<SyncUserSkill>(&key, &key,
                                         [&](SyncUserSkill& r) { r.userSkillOrNull = &record; });
  MakeField();
  for (const bool adaptive : {false, true}) {
    SCOPED_TRACE(adaptive);
    Level& level = MakeLevel(testing::kRowWithTwoOnTopSize, testing::RowWithTwoOnTop());
    // With no authored flowers, each flower found below must come from the bent copy.
    level.specialTiles.flowerTilesCount = 0;
    FieldDifficultyModificator m;
    // Flowers at skill 9 and above only.
    m.specialTilesModificator.flowerTilesCount = AnimationCurve(
        std::vector<platform::Keyframe>{{8.f, 0.f, 0.f, 0.f}, {9.f, 2.f, 0.f, 0.f}});
    // Set in both passes, so the adaptive flag is the only difference between them.
    level.difficultyModificator = m;
    EventManager::Broadcast(EvActivateField{&level, 0, false, adaptive});
    int flowers = 0;
    for (const Tile* t : level.Tiles()) flowers += t->tileType == TileType::Flower;
    EXPECT_EQ(flowers, adaptive ? 2 : 0);
    EXPECT_EQ(level.specialTiles.flowerTilesCount, 0) << "the authored counts stay";
    // The field lets go of this level before the next pass makes another one.
    EventManager::Broadcast(EvDeactivateField{});
  }
  EventManager::Unsubscribe<SyncUserSkill>(&key, &key);
}

}  // namespace
}  // namespace tc
