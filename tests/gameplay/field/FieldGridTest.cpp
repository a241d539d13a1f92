/*
 * Checks how the field's grid decides which tiles can be taken, which spots are empty and which
 * two tiles to suggest as a pair. Apart from the coordinate test, each test lays out a small level
 * by its cells, turns it into tiles and asks the level or its grid about them. Build also runs the
 * blocking rule, so a test that needs the stored flags kept calls InstantiateTiles itself. A
 * tile's cell names the lower right one of the 2 x 2 cells it fills: a tile at x = 3 covers
 * columns 2 and 3.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FieldWorld.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldEvents.h"

namespace tc {
namespace {

using testing::CellsFromDrawing;

class FieldGridTest : public testing::FieldWorld {};

// Gathers a tile's three flags into one value, so that a single EXPECT_EQ compares them and a
// difference in any one of them fails.
struct Flags {
  bool blocked, topBlocked, topOverlapped;
  friend bool operator==(const Flags&, const Flags&) = default;
};

// GoogleTest would print a Flags value as raw bytes, so the failure message adds this text.
std::string Describe(const Flags& f) {
  return std::string("blocked ") + (f.blocked ? "1" : "0") + " topBlocked " +
         (f.topBlocked ? "1" : "0") + " topOverlapped " + (f.topOverlapped ? "1" : "0");
}

Flags FlagsOf(const Tile& t) { return {t.Blocked(), t.TopBlocked(), t.TopOverlapped()}; }

TEST_F(FieldGridTest, FreeTileRuleFixtures) {
  struct Case {
    const char* name;
    SizeInt3 size;
    std::vector<VectorInt3> tiles;
    // Each pair is an object's corner and its size, the order in which MakeLevel unpacks them.
    std::vector<std::pair<VectorInt3, SizeInt3>> objects;
    VectorInt3 target;
    Flags expected;
  };
  // A tile is blocked when tiles touch both its left and its right side, or when anything lies on
  // top of it. The target at (3, 3, 0) fills rows 2 and 3: a neighbour at (5, 4, 0) shares row 3
  // with it, while one at (5, 5, 0) starts at row 4 and misses it. Above, (4, 3, 1) covers only
  // column 3, which gives topOverlapped; together with (2, 3, 1) column 2 is covered too, which
  // gives topBlocked.
  const Case cases[] = {
      {"alone", {12, 6, 2}, {{3, 3, 0}}, {}, {3, 3, 0}, {false, false, false}},
      {"top layer between two neighbours: blocked, never covered",
       {12, 6, 1},
       {{1, 3, 0}, {3, 3, 0}, {5, 3, 0}},
       {},
       {3, 3, 0},
       {true, false, false}},
      {"a right neighbour half a tile lower still touches the right side",
       {12, 6, 1},
       {{1, 3, 0}, {3, 3, 0}, {5, 4, 0}},
       {},
       {3, 3, 0},
       {true, false, false}},
      {"a right neighbour a whole tile lower does not",
       {12, 8, 1},
       {{1, 3, 0}, {3, 3, 0}, {5, 5, 0}},
       {},
       {3, 3, 0},
       {false, false, false}},
      {"the first column is free on its left",
       {12, 6, 1},
       {{1, 3, 0}, {3, 3, 0}},
       {},
       {1, 3, 0},
       {false, false, false}},
      {"the last column is free on its right",
       {12, 6, 1},
       {{9, 3, 0}, {11, 3, 0}},
       {},
       {11, 3, 0},
       {false, false, false}},
      {"a left neighbour one cell away leaves that side free",
       {12, 6, 1},
       {{1, 3, 0}, {4, 3, 0}, {6, 3, 0}},
       {},
       {4, 3, 0},
       {false, false, false}},
      {"an embedded object over one cell above blocks and overlaps",
       {12, 6, 2},
       {{3, 3, 0}},
       {{{3, 3, 1}, {1, 1, 1}}},
       {3, 3, 0},
       {true, false, true}},
      {"an embedded object beside does not block",
       {12, 6, 2},
       {{1, 3, 0}, {3, 3, 0}},
       {{{5, 3, 0}, {2, 2, 1}}},
       {3, 3, 0},
       {false, false, false}},
      {"a tile half a tile to the right above overlaps without covering",
       {12, 6, 2},
       {{3, 3, 0}, {4, 3, 1}},
       {},
       {3, 3, 0},
       {true, false, true}},
      {"two tiles side by side above cover it",
       {12, 6, 2},
       {{3, 3, 0}, {2, 3, 1}, {4, 3, 1}},
       {},
       {3, 3, 0},
       {true, true, true}},
  };
  for (const Case& c : cases) {
    Level& level = MakeLevel(c.size, c.tiles, c.objects);
    Build(level);
    const Tile* t = At(level, c.target);
    // A failed ASSERT leaves the whole test, because the lines below dereference t; the remaining
    // cases then do not run.
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(FlagsOf(*t), c.expected) << c.name << ": got " << Describe(FlagsOf(*t));
    EXPECT_EQ(level.fieldGrid->CanGetTile(*t), !c.expected.blocked) << c.name;
  }
}

// Removing the middle tile empties columns 4 and 5 of layer 1, so its two neighbours each lose one
// side contact and become free. The tile at (4, 3, 0) fills columns 3 and 4 and still has (3, 3,
// 1) over column 3: it loses topBlocked but stays blocked. (6, 3, 0) mirrors this under (7, 3, 1).
TEST_F(FieldGridTest, RemovalReevaluatesTheSideStripsAndTheTilesBelowOnly) {
  // Layer 1: a row of three; layer 0: two tiles under the middle one and one far away.
  const std::vector<VectorInt3> cells{{3, 3, 1}, {5, 3, 1}, {7, 3, 1}, {9, 3, 1},
                                      {4, 3, 0}, {6, 3, 0}, {12, 3, 0}};
  Level& level = MakeLevel({14, 6, 2}, cells);
  // Authored nonsense: every spot blocked and covered. Registration with init keeps it.
  for (TileInfo& info : level.layout) info.blocked = info.topBlocked = info.topOverlapped = true;
  // Build would not do here: its call to UpdateBlockingState would replace the authored flags
  // before the removal.
  level.InstantiateTiles(TileTemplate{}, settings, level.fieldCellSize, -1, false, false);
  for (const Tile* t : level.Tiles()) EXPECT_EQ(FlagsOf(*t), (Flags{true, true, true}));

  std::vector<Tile*> reported;
  EventManager::Subscribe<EvTileBlockedStateChanged>(
      this, this, [&](const EvTileBlockedStateChanged& ev) { reported.push_back(ev.tile); });
  Tile* middle = At(level, {5, 3, 1});
  level.UnregisterTile(*middle);

  EXPECT_FALSE(middle->IsOnField);
  EXPECT_EQ(FlagsOf(*middle), (Flags{true, true, true})) << "the removed tile keeps its flags";
  EXPECT_EQ(FlagsOf(*At(level, {3, 3, 1})), (Flags{false, false, false})) << "left strip";
  EXPECT_EQ(FlagsOf(*At(level, {7, 3, 1})), (Flags{false, false, false})) << "right strip";
  EXPECT_EQ(FlagsOf(*At(level, {4, 3, 0})), (Flags{true, false, true}))
      << "below, still half covered";
  EXPECT_EQ(FlagsOf(*At(level, {6, 3, 0})), (Flags{true, false, true}))
      << "below, still half covered";
  // By the rule this tile would be free, as nothing touches its right side. Flags that are still
  // true therefore show that it was not worked out again.
  EXPECT_EQ(FlagsOf(*At(level, {9, 3, 1})), (Flags{true, true, true}))
      << "beyond the strip: untouched";
  EXPECT_EQ(FlagsOf(*At(level, {12, 3, 0})), (Flags{true, true, true})) << "far away: untouched";
  // The two lower tiles changed flags as well, but they were blocked before and after, so they are
  // not reported. The left neighbour comes before the right one.
  EXPECT_EQ(reported, (std::vector<Tile*>{At(level, {3, 3, 1}), At(level, {7, 3, 1})}));
}

TEST_F(FieldGridTest, BlockedChangesReachTheTileBeforeTheRuleAnnouncesThem) {
  Level& level = MakeLevel({8, 4, 1}, {{1, 1, 0}, {3, 1, 0}, {5, 1, 0}});
  Build(level);
  Tile* middle = At(level, {3, 1, 0});
  ASSERT_TRUE(middle->Blocked());
  // Selecting the tile first brings the selection into the sequence: unblocking also deselects the
  // tile, and that callback comes before the one for the blocked status.
  middle->SetSelected(true);
  std::vector<std::string> order;
  middle->OnBlockedStatusChanged.Add(
      [&](bool v) { order.push_back(v ? "status true" : "status false"); });
  middle->OnSelectedStatusChanged.Add(
      [&](bool v) { order.push_back(v ? "selected true" : "selected false"); });
  // The two events subscribed here have nearly the same name. EvTileBlockStateChanged is recorded
  // as the tile's own event and EvTileBlockedStateChanged as the rule's, which has to come last.
  EventManager::Subscribe<EvTileBlockStateChanged>(
      this, this, [&](const EvTileBlockStateChanged&) { order.push_back("tile event"); });
  EventManager::Subscribe<EvTileBlockedStateChanged>(
      this, this, [&](const EvTileBlockedStateChanged&) { order.push_back("rule event"); });
  level.UnregisterTile(*At(level, {1, 1, 0}));
  EXPECT_EQ(order, (std::vector<std::string>{"selected false", "status false", "tile event",
                                             "rule event"}));
  EXPECT_FALSE(middle->Selected());

  order.clear();
  level.UpdateBlockingState(*middle);
  EXPECT_TRUE(order.empty()) << "no change, no events";
}

TEST_F(FieldGridTest, NeighbourRingAndFreeCells) {
  // A bottom row of three and one tile on top of the right one.
  Level& level = MakeLevel({12, 8, 3}, {{3, 3, 0}, {5, 3, 0}, {7, 4, 0}, {7, 4, 1}});
  Build(level);
  const FieldGrid& grid = *level.fieldGrid;
  // The ring lists the left neighbour first. The right one at (7, 4, 0) sits half a tile lower but
  // still shares row 3 with the tile at (5, 3, 0), so it counts.
  const RingTiles ring = grid.GetTilesAroundFlatDirections({5, 3, 0});
  EXPECT_EQ(std::vector<Tile*>(ring.begin(), ring.end()),
            (std::vector<Tile*>{At(level, {3, 3, 0}), At(level, {7, 4, 0})}));
  EXPECT_EQ(grid.GetTilesCountAroundFlatDirections({5, 3, 0}), 2);

  const std::vector<Tile*> tiles(level.Tiles().begin(), level.Tiles().end());
  // Spots are listed tile by tile in the order passed in. For the covered tile at (7, 4, 0) they
  // come as right, lower and upper, each two cells away; the left one, (5, 4, 0), would need row 3
  // of the middle tile.
  const std::vector<VectorInt3> free = grid.GetFreeCells(tiles);
  // On top where that is free; beside a covered bottom tile where a tile would fit and be
  // free (not left of it, where the middle tile is); never beside the upper tile.
  EXPECT_EQ(free, (std::vector<VectorInt3>{
                      {3, 3, 1}, {5, 3, 1}, {9, 4, 0}, {7, 6, 0}, {7, 2, 0}, {7, 4, 2}}));
  for (const VectorInt3& c : free) EXPECT_TRUE(grid.IsCellsFree(c, Tile::tileSize));
}

TEST_F(FieldGridTest, FreeCellsBesideBottomTilesAreListedOnce) {
  // Two covered bottom tiles a tile apart: the spot between them is offered by both.
  Level& level = MakeLevel({14, 12, 2}, {{5, 5, 0}, {5, 9, 0}, {5, 5, 1}, {5, 9, 1}});
  Build(level);
  // The upper tiles are not passed in, so no spots on top of them are expected.
  const std::vector<Tile*> bottom{At(level, {5, 5, 0}), At(level, {5, 9, 0})};
  // The first tile offers left, right, lower and upper. For the second, the upper spot (5, 7, 0)
  // is already in the list, so it adds only three. That spot fills rows 6 and 7, exactly between
  // the tiles on rows 4 to 5 and 8 to 9.
  const auto free = level.fieldGrid->GetFreeCells(bottom);
  EXPECT_EQ(free,
            (std::vector<VectorInt3>{
                {3, 5, 0}, {7, 5, 0}, {5, 7, 0}, {5, 3, 0}, {3, 9, 0}, {7, 9, 0}, {5, 11, 0}}));
}

TEST_F(FieldGridTest, SuggestedPairs) {
  Level& level = MakeLevel({16, 6, 2}, {{1, 3, 0}, {5, 3, 0}, {9, 3, 0}, {13, 3, 0}, {9, 3, 1}});
  auto tiles = Build(level);
  // The keys go to the tiles in layout order, so tiles[2] is the one lying under tiles[4].
  const std::vector<int> keys{7, 3, 3, 3, 5};
  for (size_t i = 0; i < tiles.size(); ++i) tiles[i]->pairingInfo.pairingIndex = keys[i];
  // The raw index serves as the key here, so tiles match when their indices are equal, not when
  // they form a pair by PairNumber.
  const FieldGrid::TileKey key = [](const Tile& t) {
    return std::optional<int32_t>(t.pairingInfo.pairingIndex);
  };

  // Two of the three 3s at random, never the 7.
  const std::vector<Tile*> available{tiles[0], tiles[1], tiles[3], tiles[2]};
  // The choice is random, so a single draw could hide a wrong one.
  for (int i = 0; i < 20; ++i) {
    const auto pair = level.fieldGrid->SelectCurrentMatchingPair(available, nullptr, key);
    ASSERT_TRUE(pair.has_value());
    EXPECT_NE(pair->Item1(), pair->Item2());
    EXPECT_EQ(key(*pair->Item1()), 3);
    EXPECT_EQ(key(*pair->Item2()), 3);
  }
  // A tile with the tile only it covers.
  tiles[2]->pairingInfo.pairingIndex = 5;
  // The keys 5 and 7 do not match each other, so the partner has to come from below: tiles[2] now
  // has key 5 and lies under tiles[4] alone.
  const std::vector<Tile*> top{tiles[4], tiles[0]};
  auto covered = level.fieldGrid->SelectCurrentMatchingPair(top, nullptr, key);
  ASSERT_TRUE(covered.has_value());
  EXPECT_EQ(covered->Item1(), tiles[4]);
  EXPECT_EQ(covered->Item2(), tiles[2]);
  // A blocked but visible tile of the same key.
  const std::vector<Tile*> blockedVisible{tiles[1]};
  tiles[1]->pairingInfo.pairingIndex = 7;
  auto sideways = level.fieldGrid->SelectCurrentMatchingPair(std::vector<Tile*>{tiles[0]},
                                                             &blockedVisible, key);
  ASSERT_TRUE(sideways.has_value());
  EXPECT_EQ(sideways->Item2(), tiles[1]);
  // After the changes above tiles[3] holds the only 3 left and covers nothing, so no partner
  // remains.
  EXPECT_FALSE(
      level.fieldGrid->SelectCurrentMatchingPair(std::vector<Tile*>{tiles[3]}, nullptr, key));
}

TEST_F(FieldGridTest, UnpairedTilesHaveNoPairKey) {
  Level& level = MakeLevel({12, 4, 1}, {{1, 1, 0}, {5, 1, 0}, {9, 1, 0}});
  auto tiles = Build(level);
  tiles[0]->pairingInfo.pairingIndex = -1;
  tiles[1]->pairingInfo.pairingIndex = -1;
  tiles[2]->pairingInfo.pairingIndex = 1;
  // Integer division rounds toward zero, so -1 / 2 and 1 / 2 are both 0. PairNumber has to give no
  // key for -1, or all three tiles would match.
  const FieldGrid::TileKey byPair = [](const Tile& t) { return t.pairingInfo.PairNumber(); };
  EXPECT_FALSE(level.fieldGrid->SelectCurrentMatchingPair(tiles, nullptr, byPair))
      << "-1 / 2 must not make unpaired tiles partners of pair 0";
  EXPECT_EQ(PairingInfo::PairNumberOf(-3), -1);
  EXPECT_EQ(PairingInfo::PairNumberOf(-2), -1);
  // Pair 4 holds the indices 8 and 9. Pairs below zero count downwards, so pair -1 holds -2 and
  // -3, and the index -1 stays free to mean unpaired.
  EXPECT_EQ(PairingInfo::SecondIndexOfPair(-1), -3);
  EXPECT_EQ(PairingInfo::SecondIndexOfPair(4), 9);
}

TEST_F(FieldGridTest, CellsMapToTheFieldAndBack) {
  // A column adds 0.57 to x and a row takes 0.87 from y, while each layer shifts the tile by -0.18
  // and 0.2. Here x is 5.7 - 0.36 = 5.34 and y is -3.48 + 0.4 = -3.08.
  const platform::Vector3 p = Field::ToLocalCoord({10, 4, 2});
  EXPECT_FLOAT_EQ(p.x, 0.57f * 10 - 0.18f * 2);
  EXPECT_FLOAT_EQ(p.y, -0.87f * 4 + 0.2f * 2);
  EXPECT_FLOAT_EQ(p.z, -0.1f * 10 - 0.1f * 4 - 0.5f * 2);
  for (const VectorInt3& c : {VectorInt3{1, 1, 0}, VectorInt3{17, 9, 4}, VectorInt3{30, 22, 5}}) {
    Tile tile;
    // Centre and half sizes: the body reaches 1.14 to the left of the tile's origin and 1.74 above
    // it, which is two cells each way.
    tile.localBounds = {{-0.57f, 0.87f, 0.f}, {0.57f, 0.87f, 0.05f}};
    tile.Init(c);
    EXPECT_EQ(tile.ComputeCellCord(), c);
    EXPECT_EQ(tile.Bottom(), c.z == 0);
    FieldBounds bounds;
    bounds.Init(c);
    EXPECT_EQ(bounds.ComputeCellCord(), c);
  }
  // The layer shift is left out of the size: 30 columns give 17.1 although the field is four
  // layers deep.
  const Size3 extent = Field::LocalSizeOf({30, 16, 4});
  EXPECT_FLOAT_EQ(extent.width, 0.57f * 30);
  EXPECT_FLOAT_EQ(extent.height, 0.87f * 16);
}

TEST_F(FieldGridTest, SpaceBetweenTilesOfOneRow) {
  Level& level = MakeLevel({16, 4, 2}, {{1, 1, 0}, {3, 1, 0}, {9, 1, 0}, {9, 1, 1}});
  auto tiles = Build(level);
  const FieldGrid& grid = *level.fieldGrid;
  EXPECT_FALSE(grid.IsSpaceExistsBetweenTiles(*tiles[0], *tiles[1]));
  // The first of these tiles ends at column 3 and the second starts at column 8, so columns 4 to 7
  // are empty.
  EXPECT_TRUE(grid.IsSpaceExistsBetweenTiles(*tiles[1], *tiles[2]));
  EXPECT_TRUE(grid.IsSpaceExistsBetweenTiles(*tiles[2], *tiles[3])) << "different layers";
  // The pile is listed from the top layer down.
  const auto pile = grid.GetPileFieldObjects({9, 1, 0}, Tile::tileSize);
  EXPECT_EQ(pile, (std::vector<FieldObject*>{tiles[3], tiles[2]}));
}

}  // namespace
}  // namespace tc
