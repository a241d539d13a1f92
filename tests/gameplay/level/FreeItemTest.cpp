/*
 * Checks the objective in which clue items slide across the field to their targets. MakeLevel
 * builds a one-layer level from item and target pairs and optional blocking tiles; Activate comes
 * after it, adds the controller and broadcasts EvFieldActivated, which starts the first search.
 * Later moves follow when a match opens a lane or another item arrives, and the recorders catch
 * arrivals, the last-match signal and the completion. With choreographies skipped a move ends
 * inside the call that caused it; otherwise the test has to let time pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/Tile.h"
#include "gameplay/level/FreeItemController.h"
#include "gameplay/level/LevelEvents.h"

namespace tc {
namespace {

using testing::Recorder;

// A level of one layer with clue items, their targets and tiles, and its objective.
class FreeItemTest : public testing::LevelWorld {
 protected:
  // A cell names the corner with the highest column and row, and the size extends toward lower
  // ones: {9, 1, 0} with {2, 2, 1} covers columns 8 to 9 and rows 0 to 1.
  struct Pair {
    VectorInt3 item;
    SizeInt3 itemSize;
    VectorInt3 target;
    SizeInt3 targetSize;
  };

  Level& MakeLevel(const SizeInt3& size, const std::vector<Pair>& pairs,
                   const std::vector<VectorInt3>& tileCells = {}) {
    level = platform::GameObject::Create("Level")->AddComponent<Level>();
    level->fieldCellSize = size;
    for (const Pair& p : pairs) {
      auto target = std::make_unique<ClueTarget>();
      target->CellCoord = p.target;
      target->size = p.targetSize;
      level->features.push_back(std::move(target));
      auto item = std::make_unique<ClueItem>();
      item->CellCoord = p.item;
      item->size = p.itemSize;
      // The target was added just before and the item is not in the list yet, so the last place is
      // the target's: 0 for the first pair, 2 for the second. ResolveTarget needs the target to be
      // there already.
      item->targetIndex = static_cast<int32_t>(level->features.size()) - 1;
      item->ResolveTarget(*level);
      // The level's features own the items. These pointers stay valid because moving the
      // unique_ptr does not move the item itself.
      items.push_back(item.get());
      level->features.push_back(std::move(item));
    }
    for (const VectorInt3& c : tileCells) {
      TileInfo info;
      info.cell = c;
      level->layout.push_back(info);
    }
    FieldGenerationSettings settings;
    // Tests pick tiles by their place in tileCells, so tiles[0] is the first cell listed.
    tiles = level->InstantiateTiles(TileTemplate{}, settings, level->fieldCellSize, -1, false, false);
    return *level;
  }
  FreeItemController& Activate() {
    objective = level->GetGameObject().AddComponent<FreeItemController>();
    // Init has to come before the broadcast, because the first item may start moving during it.
    // The 400 is the slide's length in milliseconds.
    objective->Init({400, EasingFunction::Ease::Linear, EasingFunction::Ease::Linear});
    EventManager::Broadcast(EvFieldActivated{nullptr});
    return *objective;
  }
  void Take(Tile* tile) {
    // The tile leaves the grid first, so its cells are already free when the match event makes the
    // objective search again.
    level->UnregisterTile(*tile);
    EventManager::Broadcast(EvTilesMatched{TilePair(tile, tile), MatchReason::None});
  }
  static void Choreography(bool on) {
    EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, on});
  }

  Level* level = nullptr;
  std::vector<ClueItem*> items;
  std::vector<Tile*> tiles;
  FreeItemController* objective = nullptr;
  Recorder<EvClueItemMoved> moved;
  Recorder<EvLastMatchAnimationStarted> lastMatch;
  Recorder<EvStartLevelCompletion> completion;
};

TEST_F(FreeItemTest, AtGoalMeansTouchingTheTargetOnEveryCoordinate) {
  ClueTarget target;
  target.CellCoord = {9, 3, 0};
  target.size = {2, 2, 1};
  ClueItem item;
  item.size = {2, 2, 1};
  item.target = &target;
  ClueTarget flat;  // as wide as the item, lower
  flat.CellCoord = {9, 8, 0};
  flat.size = {2, 1, 1};
  ClueItem under;
  under.size = {2, 2, 1};
  under.target = &flat;
  struct Case {
    const ClueItem* item;
    VectorInt3 at;
    bool free;
  };
  const std::vector<Case> cases = {
      {&item, {7, 3, 0}, true},    // touches the left side
      {&item, {11, 3, 0}, true},   // touches the right side
      {&item, {7, 4, 0}, false},   // one row off
      {&item, {7, 3, 1}, false},   // another layer
      {&item, {6, 3, 0}, false},   // a column short
      {&under, {9, 7, 0}, true},   // below, touching it
      {&under, {9, 10, 0}, true},  // above it (rows grow downward)
      {&under, {8, 7, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.at));
    // The position to try is passed in separately, so the items need no level or grid. The first
    // target covers columns 8 to 9 and rows 2 to 3, so an item at {7, 3, 0} ends at column 7 and
    // touches it. The flat one covers row 8 alone, which rows 6 to 7 and rows 9 to 10 both touch.
    EXPECT_EQ(FreeItemController::IsClueItemFree(*c.item, c.at), c.free);
  }
}

TEST_F(FreeItemTest, OfTwoItemsThatCanMoveOnlyTheFirstStarts) {
  MakeLevel({16, 8, 1}, {{{1, 1, 0}, {2, 2, 1}, {15, 1, 0}, {2, 2, 1}},
                         {{1, 5, 0}, {2, 2, 1}, {15, 5, 0}, {2, 2, 1}}});
  // Both lanes are open from the start. Each target covers columns 14 to 15, so an item two wide
  // comes to rest at column 13.
  Activate();
  EXPECT_TRUE(items[0]->Moving());
  EXPECT_FALSE(items[1]->Moving());
  EXPECT_EQ(items[0]->CellCoord, VectorInt3(13, 1, 0)) << "its cells are taken at once";
  Seconds(0.5f);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(items[1]->Moving()) << "the first has arrived: the second starts at once";
  EXPECT_TRUE(lastMatch.events.empty());
  Seconds(0.5f);
  EXPECT_EQ(moved.size(), 2u);
  EXPECT_FALSE(items[1]->Moving());
  // Sent once, after the last item has arrived, and not for each item.
  EXPECT_EQ(lastMatch.size(), 1u);
  ASSERT_EQ(completion.size(), 1u);
  EXPECT_TRUE(completion.back().goalReached);
}

TEST_F(FreeItemTest, AnItemWaitsUntilAMatchOpensItsLane) {
  SetSkipChoreographies(true);
  MakeLevel({12, 2, 1}, {{{1, 1, 0}, {2, 2, 1}, {11, 1, 0}, {2, 2, 1}}},
            {{3, 1, 0}, {7, 1, 0}});
  Activate();
  EXPECT_TRUE(moved.events.empty());
  // Opening the far part of the lane first moves nothing: the item goes only once the tile at {3,
  // 1, 0}, next to it, is gone too.
  Take(tiles[1]);
  EXPECT_TRUE(moved.events.empty()) << "the tile beside it still holds it";
  Take(tiles[0]);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(items[0]->CellCoord, VectorInt3(9, 1, 0));
}

TEST_F(FreeItemTest, ATurnedItemKeepsItsDirection) {
  // The target lies far right and a little lower; a tile shuts the way right, so the item
  // turns down. One row further the way right is open, but it has committed.
  MakeLevel({18, 8, 1}, {{{1, 1, 0}, {2, 2, 1}, {17, 5, 0}, {2, 2, 1}}}, {{3, 1, 0}});
  // The new cell is set as soon as the move starts, so the checks below need no time to pass.
  Activate();
  EXPECT_EQ(items[0]->CellCoord, VectorInt3(1, 3, 0)) << "it stops where it would turn back";
  // Starting from {1, 3, 0} with no direction chosen, the search reaches {15, 5, 0}, where columns
  // 14 to 15 touch the target's 16 to 17 on the same rows.
  EXPECT_EQ(objective->GetFreePosition(*items[0]), VectorInt3(15, 5, 0))
      << "a new search starts uncommitted";
}

TEST_F(FreeItemTest, AnArrivedItemFreesItsCells) {
  SetSkipChoreographies(true);
  MakeLevel({12, 4, 1}, {{{1, 1, 0}, {2, 2, 1}, {11, 1, 0}, {2, 2, 1}}});
  Activate();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(items[0]->CellCoord, VectorInt3(9, 1, 0));
  // These are two opposite corners of the 2 by 2 block the item came to rest on.
  EXPECT_EQ(level->fieldGrid->GetFieldObject({9, 1, 0}), nullptr);
  EXPECT_EQ(level->fieldGrid->GetFieldObject({8, 0, 0}), nullptr);
  EXPECT_FALSE(items[0]->IsOnField);
}

TEST_F(FreeItemTest, TheLevelCompletesAfterTheLastArrivalAndTheFieldChoreography) {
  SetSkipChoreographies(true);
  MakeLevel({12, 4, 1}, {{{1, 1, 0}, {2, 2, 1}, {11, 1, 0}, {2, 2, 1}}}, {{5, 3, 0}});
  // Switched on before activation, so the item arrives while the field is still busy. The
  // last-match signal comes at once, but completion waits for the mode to end. The tile left at
  // {5, 3, 0} is outside the lane and does not hold up the level.
  Choreography(true);
  Activate();
  EXPECT_EQ(moved.size(), 1u) << "skipping, the move ends inside the call";
  EXPECT_EQ(lastMatch.size(), 1u);
  EXPECT_TRUE(completion.events.empty());
  Choreography(false);
  ASSERT_EQ(completion.size(), 1u);
  EXPECT_TRUE(completion.back().goalReached);
  const ObjectiveProgress progress = objective->Progress();
  EXPECT_EQ(progress.done, 1);
  EXPECT_EQ(progress.total, 1);
}

TEST_F(FreeItemTest, SkippingChoreographiesAMoveEndsInsideTheCall) {
  SetSkipChoreographies(true);
  ClueTarget target;
  target.CellCoord = {9, 1, 0};
  target.size = {2, 2, 1};
  ClueItem item;
  item.size = {2, 2, 1};
  item.target = &target;
  // The cell is set beforehand; the move only brings the item's local position to where that cell
  // lies. No level or controller is involved.
  item.CellCoord = {7, 1, 0};
  item.MoveToCellCoord({750, EasingFunction::Ease::Linear, EasingFunction::Ease::Linear});
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved.back().clueItem, &item);
  EXPECT_EQ(item.LocalPosition(), item.ComputeLocalPosition());
}

TEST_F(FreeItemTest, ASlideMovesTheItemAcrossItsClock) {
  MakeLevel({12, 4, 1}, {{{1, 1, 0}, {2, 2, 1}, {11, 1, 0}, {2, 2, 1}}});
  const platform::Vector3 start = items[0]->LocalPosition();
  Activate();
  // Half of the 400 ms slide, so the item must lie strictly between its start and its end.
  Seconds(0.2f);
  const platform::Vector3 mid = items[0]->LocalPosition();
  EXPECT_GT(mid.x, start.x);
  EXPECT_LT(mid.x, items[0]->ComputeLocalPosition().x);
  // Bounds(true) follows the item where it is drawn, while Bounds(false) is ahead of it by the
  // distance still to go.
  EXPECT_EQ(items[0]->Bounds(false).center.x,
            items[0]->Bounds(true).center.x + (items[0]->ComputeLocalPosition().x - mid.x))
      << "a moving item counts where it will stand";
  // 0.2 s and 0.4 s together exceed the slide, so the item must rest exactly on its final position
  // and have reported one arrival.
  Seconds(0.4f);
  EXPECT_EQ(items[0]->LocalPosition(), items[0]->ComputeLocalPosition());
  EXPECT_EQ(moved.size(), 1u);
}

}  // namespace
}  // namespace tc
