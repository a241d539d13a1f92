/*
 * Follows a field through its life: activation, fly-in, opening, end of level and release.
 * EvActivateField creates the tiles and gives them symbols, EvShowTiles brings them in, and only
 * when they have landed does EvFieldActivated open the field to the rule handlers. The tests
 * listen with Heard objects and look at the field between these steps, both with animations
 * skipped and with real flight times. The last test checks how the field picks a partner for a
 * tile.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PlayWorld.h"
#include "gameplay/field/FieldChecker.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"

namespace tc {
namespace {

using testing::Heard;

const std::vector<VectorInt3>& kCells = testing::RowWithTwoOnTop();
constexpr SizeInt3 kSize = testing::kRowWithTwoOnTopSize;

class FieldActivationTest : public testing::PlayWorld {};

TEST_F(FieldActivationTest, SkippedFlyInOpensTheFieldWithinTheCall) {
  Skip(true);
  MakeField();
  auto& checker = AddHandler<FieldChecker>();
  Level& level = MakeLevel(kSize, kCells);
  Heard<EvFieldActivationStarted> started;
  Heard<EvFieldActivated> activated;

  // With animations skipped, each of the two broadcasts completes its stage before it returns, so
  // the state in between can be checked without advancing time.
  EventManager::Broadcast(EvActivateField{&level, 0, false});
  ASSERT_EQ(started.Count(), 1u);
  EXPECT_EQ(started.events[0].field, field);
  ASSERT_EQ(field->tiles.size(), kCells.size());
  for (const Tile* t : field->tiles) {
    EXPECT_GE(t->TypeId(), 0) << "every tile has its symbol before the fly-in";
    EXPECT_FALSE(t->Appeared());
  }
  // The tiles exist by now, but the count is answered only once the field is open.
  EXPECT_EQ(TilesCount(), 0) << "nobody answers before the tiles have landed";
  EXPECT_FALSE(checker.AllowCheck) << "the rule handlers wait for the fly-in";

  EventManager::Broadcast(EvShowTiles{});
  ASSERT_EQ(activated.Count(), 1u);
  EXPECT_EQ(activated.events[0].field, field);
  for (const Tile* t : field->tiles) EXPECT_TRUE(t->Appeared());
  EXPECT_EQ(TilesCount(), static_cast<int>(kCells.size()));
  EXPECT_TRUE(checker.AllowCheck);
}

TEST_F(FieldActivationTest, AnActiveFieldRefusesAnotherActivationUntilItIsReleased) {
  Skip(true);
  MakeField();
  Level& first = MakeLevel(kSize, kCells);
  Level& second = MakeLevel(kSize, kCells);
  Heard<EvFieldActivationStarted> started;

  EventManager::Broadcast(EvActivateField{&first, 0, false});
  // The refused call leaves a log line and nothing else: no start event, and the first level stays
  // in place.
  EventManager::Broadcast(EvActivateField{&second, 0, false});
  EXPECT_EQ(started.Count(), 1u);
  EXPECT_TRUE(log.Contains("Field has been already activated"));
  EXPECT_EQ(field->level, &first);

  // The release alone is enough for the second level to be taken; no end-of-level event comes
  // before it.
  EventManager::Broadcast(EvDeactivateField{});
  EventManager::Broadcast(EvActivateField{&second, 0, false});
  EXPECT_EQ(started.Count(), 2u);
  EXPECT_EQ(field->level, &second);
}

TEST_F(FieldActivationTest, ALayoutWithoutAClearablePairingIsReportedAndLeavesNoTiles) {
  Skip(true);
  MakeField();
  // The upper tile covers the lower one completely: they can never be free together.
  Level& level = MakeLevel({2, 2, 2}, {{1, 1, 0}, {1, 1, 1}});
  Heard<EvFieldActivationStarted> started;
  Heard<EvFieldActivationFailed> failed;
  Heard<EvFieldActivated> activated;

  // The field keeps trying to deal this layout and then gives up. The failure event takes the
  // place of the start event, and the tiles made on the way are removed.
  EventManager::Broadcast(EvActivateField{&level, 0, false});
  EXPECT_EQ(started.Count(), 0u);
  ASSERT_EQ(failed.Count(), 1u);
  EXPECT_EQ(failed.events[0].level, &level);
  EXPECT_TRUE(field->tiles.empty()) << "tiles without symbols never reach play";
  EXPECT_EQ(field->level, nullptr);
  // The level's own grid must be free again as well, not just the field's list of tiles.
  EXPECT_TRUE(level.fieldGrid->RectIsFree({1, 1, 1}, {2, 2, 2}));
  EXPECT_TRUE(log.Contains("Create tiles attempt: 2")) << "the following attempts were tried";

  EventManager::Broadcast(EvShowTiles{});
  EXPECT_EQ(activated.Count(), 0u) << "a failed field does not open";

  Level& playable = MakeLevel(kSize, kCells);
  // No EvDeactivateField was sent before this: a failed activation leaves the field released.
  EventManager::Broadcast(EvActivateField{&playable, 0, false});
  EXPECT_EQ(started.Count(), 1u) << "the field takes the next level";
}

TEST_F(FieldActivationTest, TilesFlyInFromAroundAndTheFieldOpensWhenTheFarthestHasLanded) {
  MakeField(true);
  Level& level = MakeLevel(kSize, kCells);
  EventManager::Broadcast(EvActivateField{&level, 0, false});
  std::vector<platform::Vector3> cells;
  // Before the tiles are shown they stand on their cells, so these positions are the places where
  // they have to land.
  for (Tile* t : field->tiles) cells.push_back(t->LocalPosition());

  Heard<EvFieldActivated> activated;
  bool allLanded = false;
  // Measured inside the event, at the very moment of opening. A check after Advance returns could
  // not tell whether a tile landed late. The small tolerance allows for float rounding.
  activated.then = [&](const EvFieldActivated&) {
    allLanded = true;
    for (size_t i = 0; i < cells.size(); ++i) {
      const platform::Vector3 p = field->tiles[i]->LocalPosition();
      allLanded = allLanded && std::abs(p.x - cells[i].x) < 1e-4f && std::abs(p.y - cells[i].y) < 1e-4f;
    }
  };
  EventManager::Broadcast(EvShowTiles{});
  for (size_t i = 0; i < cells.size(); ++i) {
    const platform::Vector3 p = field->tiles[i]->LocalPosition();
    // The flight begins within the broadcast: each tile is already moved away from its cell,
    // counts as appeared and has a trajectory, which is null again after landing.
    EXPECT_GT(std::hypot(p.x - cells[i].x, p.y - cells[i].y), 1.f) << "tile " << i << " starts away";
    EXPECT_TRUE(field->tiles[i]->Appeared());
    EXPECT_NE(field->tiles[i]->trajectoryOrNull, nullptr);
  }
  // Together the two advances place the opening between 300 and 400 ms: too early would mean that
  // the later starts were not waited for.
  Advance(300);
  EXPECT_EQ(activated.Count(), 0u) << "each tile starts 9 ms after the one before";
  Advance(100);
  ASSERT_EQ(activated.Count(), 1u);
  EXPECT_TRUE(allLanded) << "no tile was still flying when the field opened";
  for (const Tile* t : field->tiles) EXPECT_EQ(t->trajectoryOrNull, nullptr);
}

TEST_F(FieldActivationTest, TheEndOfALevelDestroysTheTilesAndSilencesTheField) {
  Skip(true);
  MakeField();
  auto& checker = AddHandler<FieldChecker>();
  // The second round uses the same field, so it also shows that the release at the end of the
  // first one worked.
  for (const bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "lost" : "won");
    Level& level = MakeLevel(kSize, kCells);
    Play(level);
    std::vector<LifeToken> lives;
    // The tiles themselves are gone after the level ends; a token can still be asked without
    // touching the freed tile.
    for (const Tile* t : field->tiles) lives.push_back(t->Life());
    Heard<EvMoveFieldLevelFeature> features;

    EventManager::Broadcast(testing::EvTestLevelEnded{failed});
    EXPECT_EQ(features.Count(), failed ? 0u : 1u) << "only a won level's features leave";
    for (const LifeToken& life : lives) EXPECT_FALSE(life.Alive());
    EXPECT_TRUE(field->tiles.empty());
    EXPECT_EQ(field->level, nullptr);
    EXPECT_EQ(TilesCount(), 0);
    EXPECT_EQ(checker.ServedField(), nullptr) << "the rule handlers stop listening";
    // The end of the level empties the field but does not free it for another activation; the
    // broadcast below does that.
    EXPECT_TRUE(field->activated) << "only the level's tear-down releases the field";
    EventManager::Broadcast(EvDeactivateField{});
  }
}

TEST_F(FieldActivationTest, APartnerIsChosenUncoveredFirst) {
  Skip(true);
  MakeField();
  // A row of three on the bottom; one tile on top of the right one.
  Level& level = MakeLevel({6, 2, 2}, testing::CellsFromDrawing({{"######", "######"},
                                                                  {"    ##", "    ##"}}));
  Play(level);
  // Tiles are two cells wide and are addressed by their middle, so the bottom row lies at x = 1, 3
  // and 5, and the top tile shares x = 5 one layer up.
  Tile* left = At(*field, {1, 1, 0});
  Tile* middle = At(*field, {3, 1, 0});
  Tile* right = At(*field, {5, 1, 0});
  Tile* top = At(*field, {5, 1, 1});
  ASSERT_TRUE(left && middle && right && top);
  const auto symbol = std::make_shared<const TileOption>(1, std::vector<Sprite>{"a"}, 0, 1.f,
                                                         TileSuitType::Bamboo);
  const auto other = std::make_shared<const TileOption>(2, std::vector<Sprite>{"b"}, 0, 1.f,
                                                        TileSuitType::Bamboo);
  // One common symbol first wipes out what the deal assigned. Each step below then gives the
  // middle tile's symbol to chosen tiles only, so the candidates are known exactly.
  for (Tile* t : {left, middle, right, top}) t->Init(other, nullptr);
  left->pairingInfo.pairingIndex = 0;
  top->pairingInfo.pairingIndex = 2;
  // Indices 4 and 5 make a pair, so right is the middle tile's partner; 0 and 2 belong to other
  // pairs.
  middle->pairingInfo.pairingIndex = 4;
  right->pairingInfo.pairingIndex = 5;
  middle->Init(symbol, nullptr);
  right->Init(symbol, nullptr);

  // The middle tile's partner lies under the top tile; nothing else shows its symbol.
  EXPECT_EQ(field->SelectPair(*middle), right);
  left->Init(symbol, nullptr);
  EXPECT_EQ(field->SelectPair(*middle), left) << "a visible tile of the symbol beats a covered partner";
  top->Init(symbol, nullptr);
  // Index 5 moves to the top tile, which makes it the partner. Now left and top both show the
  // symbol uncovered, and the pairing decides between them.
  top->pairingInfo.pairingIndex = 5;
  right->pairingInfo.pairingIndex = 2;
  EXPECT_EQ(field->SelectPair(*middle), top) << "an uncovered partner comes first";
}

}  // namespace
}  // namespace tc
