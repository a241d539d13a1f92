/*
 * Matches pairs of tiles on a small level and checks when they leave the grid, when they are
 * destroyed and when the choreography lock is given back. Start builds the row, adds the matching
 * controller and attaches the listeners that record mode changes and finished matches. A match is
 * broadcast directly, and time is then advanced up to and past the landing. The lock is counted,
 * so several holders can overlap and only the last one to let go releases it. The final test
 * removes a covered tile through a remover and without a match.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PlayWorld.h"
#include "gameplay/field/TileMatchingController.h"
#include "runtime/BezierTrajectory.h"

namespace tc {
namespace {

using platform::Vector3;
using testing::Heard;

// Six tiles in a row: both ends are free.
const std::vector<VectorInt3> kRow =
    testing::CellsFromDrawing({{"############", "############"}});

class TileMatchingTest : public testing::PlayWorld {
 protected:
  // The listeners are attached before the level is played, so they hear everything from its start.
  // The ASSERT at the end leaves only this helper and not the calling test.
  void Start(bool skip, bool engineTiles) {
    Skip(skip);
    MakeField(engineTiles);
    matcher = &AddHandler<TileMatchingController>();
    modes.emplace();
    matched.emplace();
    Play(MakeLevel({12, 2, 1}, kRow));
    if (!skip) Advance(1000);  // the fly-in
    ASSERT_EQ(field->tiles.size(), kRow.size());
  }
  // Tiles are two cells wide, so the six of them stand at x = 1, 3, 5, 7, 9 and 11.
  Tile& TileAt(int x) { return *At(*field, {x, 1, 0}); }
  static void Match(Tile& a, Tile& b) { EventManager::Broadcast(EvMatchTiles{TilePair(&a, &b)}); }
  // How often the choreography lock dropped to zero.
  size_t LockReleases() const {
    size_t n = 0;
    for (const auto& ev : modes->events) n += ev.mode == Mode::FieldChoreographyPlaying && !ev.enabled;
    return n;
  }

  TileMatchingController* matcher = nullptr;
  // Optional, so that listening begins at a chosen moment and not when the fixture is constructed.
  std::optional<Heard<EvModeChanged>> modes;
  std::optional<Heard<EvTilesMatched>> matched;
};

TEST_F(TileMatchingTest, SkippedAMatchLeavesTheGridAtOnceAndEndsOnTheNextFixedStep) {
  Start(true, false);
  Tile& left = TileAt(1);
  Tile& right = TileAt(11);
  Tile& second = TileAt(3);
  // A token can still be asked after its tile is destroyed, which the tile itself cannot.
  const LifeToken leftLife = left.Life();
  const LifeToken rightLife = right.Life();
  // Someone else holds the lock already: the match must hand it back as it found it.
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, true});

  Match(left, right);
  EXPECT_FALSE(left.IsOnField);
  EXPECT_FALSE(right.IsOnField);
  EXPECT_TRUE(left.ScheduledForRemoving);
  EXPECT_FALSE(second.Blocked()) << "its neighbour left: it is free now";
  EXPECT_EQ(matched->Count(), 0u);
  EXPECT_TRUE(leftLife.Alive());

  NextFixedStep();
  ASSERT_EQ(matched->Count(), 1u);
  // The two tiles are gone by now, so only their addresses are compared.
  EXPECT_EQ(matched->events[0].tiles, TilePair(&left, &right));
  EXPECT_EQ(matched->events[0].reason, MatchReason::None);
  EXPECT_FALSE(leftLife.Alive());
  EXPECT_FALSE(rightLife.Alive());
  EXPECT_EQ(matcher->RunningMatches(), 0u);
  EXPECT_EQ(LockReleases(), 0u) << "the other holder still has it";
  EXPECT_TRUE(ModeOn(Mode::FieldChoreographyPlaying));

  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, false});
  EXPECT_EQ(LockReleases(), 1u);
}

TEST_F(TileMatchingTest, OverlappingMatchesHoldTheLockUntilAllFourTilesAreGone) {
  // Tiles that vanish as they land, so the lock follows the flights alone.
  engine->PutData(platform::Template::FileOf("effects/tile_disappear"), R"({"name": "Puff"})");
  Start(false, true);
  std::vector<LifeToken> lives;
  // The order matters below: the first two tokens belong to the first pair and the last two to the
  // second.
  for (int x : {1, 11, 3, 9}) lives.push_back(TileAt(x).Life());
  bool allGoneAtRelease = false;
  // Runs at the very moment the lock is released. Checking after Advance would not show whether a
  // tile was still alive at that point.
  modes->then = [&](const EvModeChanged& ev) {
    if (ev.mode != Mode::FieldChoreographyPlaying || ev.enabled) return;
    allGoneAtRelease = true;
    for (const LifeToken& life : lives) allGoneAtRelease = allGoneAtRelease && !life.Alive();
  };

  Match(TileAt(1), TileAt(11));
  EXPECT_TRUE(ModeOn(Mode::FieldChoreographyPlaying));
  Advance(100);
  Match(TileAt(3), TileAt(9));
  // The first pair has now had 800 ms and the second only 700. The last 200 ms bring the second to
  // 900.
  Advance(700);
  EXPECT_EQ(matched->Count(), 1u) << "the first pair has arrived";
  EXPECT_FALSE(lives[0].Alive());
  EXPECT_TRUE(ModeOn(Mode::FieldChoreographyPlaying)) << "the second pair still flies";
  Advance(200);
  EXPECT_EQ(matched->Count(), 2u);
  EXPECT_EQ(LockReleases(), 1u);
  EXPECT_TRUE(allGoneAtRelease);
}

TEST_F(TileMatchingTest, ThePairFliesAboveTheHudToItsTwoSlotsOnPathsBentApart) {
  Start(false, true);
  // Slots exactly the size of a tile over the share it covers: the tiles keep their size.
  matcher->matchSlots = {{{-2.f, 7.f, -1.f}, {1.14f / 0.8f, 1.74f / 0.8f}},
                         {{2.f, 7.f, -1.f}, {1.14f / 0.8f, 1.74f / 0.8f}}};
  Tile& first = TileAt(1);
  Tile& second = TileAt(11);
  Match(first, second);

  for (Tile* t : {&first, &second}) {
    EXPECT_EQ(t->GetTransform().Parent(), nullptr) << "off the level object, keeping its place";
    EXPECT_EQ(t->view.sortingLayer, "OverHUD");
    EXPECT_FALSE(t->Selected());
  }
  // The middle point of each path lies six units to the side of its destination, left for the
  // first tile and right for the second.
  const Vector3 offsets[2] = {{-6.f, 0.f, 0.f}, {6.f, 0.f, 0.f}};
  // Both tiles land at the same distance from their slot, 0.4 to the right and 0.7 below: -2
  // becomes -1.6, 2 becomes 2.4 and 7 becomes 6.3.
  const Vector3 expected[2] = {{-1.6f, 6.3f, -1.f}, {2.4f, 6.3f, -1.f}};
  const Tile* pair[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Gives null both when there is no flight and when it is of another kind, so the next line
    // covers both.
    const auto* flight = dynamic_cast<const BezierTrajectory*>(pair[i]->trajectoryOrNull.get());
    ASSERT_NE(flight, nullptr);
    const Vector3 d = flight->Destination();
    EXPECT_NEAR(d.x, expected[i].x, 1e-4f);
    EXPECT_NEAR(d.y, expected[i].y, 1e-4f);
    EXPECT_NEAR(d.z, expected[i].z, 1e-4f);
    const Vector3 bend = flight->Mid() - d;
    EXPECT_NEAR(bend.x, offsets[i].x, 1e-4f);
    // The slot is 1.14 / 0.8 = 1.425 wide, and 0.8 of that is the tile's own 1.14, so the scale
    // stays 1.
    EXPECT_NEAR(flight->TargetScale().x, 1.f, 1e-4f);
  }
  Advance(760);
  EXPECT_EQ(matched->Count(), 1u);
}

TEST_F(TileMatchingTest, ACoveredTileTakenByAPowerUpLeavesAsSoonAsItsTopClears) {
  Skip(true);
  MakeField(true);
  AddHandler<TileMatchingController>();
  modes.emplace();
  // The second layer holds one tile, right above the leftmost of the three below.
  Play(MakeLevel({6, 2, 2},
                 testing::CellsFromDrawing({{"######", "######"}, {"##    ", "##    "}})));
  Tile* under = At(*field, {1, 1, 0});
  Tile* top = At(*field, {1, 1, 1});
  ASSERT_TRUE(under && top && under->TopOverlapped());
  const LifeToken underLife = under->Life();
  // Attached while the tile is still covered, so it has to wait for the one on top.
  ASSERT_NE(TileRemover::Attach(*under, *field->level), nullptr);

  // This outer hold keeps the lock from dropping to zero while the tile leaves. The single release
  // at the end then shows that the remover gave back its own share.
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, true});
  // No time is advanced after this call, so the covered tile has to go within it.
  field->level->UnregisterTile(*top);
  EXPECT_FALSE(under->IsOnField) << "removed though its side is still blocked";
  EXPECT_FALSE(underLife.Alive());
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, false});
  EXPECT_EQ(LockReleases(), 1u) << "its own count came and went with it";
}

}  // namespace
}  // namespace tc
