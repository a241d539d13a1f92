/*
 * Drives a FieldChecker through broadcast events and counts what it sends back. A test arranges
 * the free tiles of a small level, takes and releases the FieldChoreographyPlaying mode, then
 * looks at two listeners, one for the empty field and one for running out of moves. A synchronous
 * request asks the same out-of-moves question directly. The fixture adds the checker to the field
 * before the level is played, so the checker is in place when play starts.
 */
#include <gtest/gtest.h>

#include <string>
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
// The order matters: Arrange() matches its symbols to these cells by index, so each symbol list
// needs four entries.
const std::vector<VectorInt3> kFree = {{1, 1, 0}, {7, 1, 0}, {3, 1, 1}, {5, 1, 1}};

class FieldCheckerTest : public testing::PlayWorld {
 protected:
  void SetUp() override {
    PlayWorld::SetUp();
    empty.emplace();
    outOfMoves.emplace();
    Skip(true);
    MakeField();
    checker = &AddHandler<FieldChecker>();
    Play(MakeLevel(kSize, kCells));
  }

  // Tile i of the free ones shows symbol `symbols[i]` (-1: locked instead).
  void Arrange(const std::vector<int>& symbols) {
    for (size_t i = 0; i < kFree.size(); ++i) {
      Tile* t = At(*field, kFree[i]);
      ASSERT_NE(t, nullptr);
      // A lock left by an earlier case is lifted first, so one field can be arranged again and
      // again.
      t->Locked = false;
      ASSERT_TRUE(t->AvailableForMatch());
      if (symbols[i] < 0) {
        t->Locked = true;
      } else {
        // Only the first argument varies, so equal symbols are what make a pair: {1, 2, 3, 1}
        // pairs the first tile with the last.
        t->Init(std::make_shared<const TileOption>(symbols[i], std::vector<Sprite>{"x"}, 0, 1.f,
                                                   TileSuitType::Bamboo),
                nullptr);
      }
    }
  }

  // The field comes to rest after a choreography.
  static void ChoreographyEnds() {
    EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, true});
    EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, false});
  }

  static bool OutOfMovesAsked() {
    SyncIsOutMovesState state;
    return EventManager::SyncBroadcast(state).active;
  }

  FieldChecker* checker = nullptr;
  // Made after the world's fresh bus.
  std::optional<Heard<EvFieldIsEmpty>> empty;
  std::optional<Heard<EvOutOfMoves>> outOfMoves;
};

TEST_F(FieldCheckerTest, WhatTheFieldAtRestLeadsTo) {
  struct Case {
    std::string name;
    std::vector<int> symbols;
    bool outOfMoves;
    // What the out-of-moves request answers: free tiles that cannot pair.
    bool asked;
  };
  // The last row is where the two answers part: with no free tile the event is still sent, but the
  // request answers false, because it needs a free tile to say yes.
  const std::vector<Case> cases = {
      {"a free pair", {1, 2, 3, 1}, false, false},
      {"free tiles that share no symbol", {1, 2, 3, 4}, true, true},
      {"one free tile, the others locked", {1, -1, -1, -1}, true, true},
      {"no free tile while tiles remain", {-1, -1, -1, -1}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arrange(c.symbols);
    // The listener counts over all cases, so each case compares the growth and not the total.
    const size_t before = outOfMoves->Count();
    ChoreographyEnds();
    EXPECT_EQ(outOfMoves->Count() - before, c.outOfMoves ? 1u : 0u);
    EXPECT_EQ(OutOfMovesAsked(), c.asked);
    EXPECT_EQ(empty->Count(), 0u);
  }
}

TEST_F(FieldCheckerTest, ALightningThatStrikesKeepsTheLevelGoing) {
  Arrange({1, -1, -1, -1});
  struct Lightning {
    void OnSyncLightning(SyncLightning& request) {
      reasons.push_back(request.reason);
      // Reporting the strike as executed is what holds back EvOutOfMoves; the same arrangement
      // without it runs out of moves in the table above.
      request.executed = true;
    }
    std::vector<MatchReason> reasons;
  } lightning;
  EventManager::Subscribe<&Lightning::OnSyncLightning>(&lightning);
  ChoreographyEnds();
  // The bus was given a pointer to a local, so the subscription must end before the test returns.
  EventManager::Unsubscribe<&Lightning::OnSyncLightning>(&lightning);
  EXPECT_EQ(lightning.reasons, std::vector<MatchReason>{MatchReason::Lightning});
  EXPECT_EQ(outOfMoves->Count(), 0u);
}

TEST_F(FieldCheckerTest, AnEmptyFieldIsReportedOnceAndThenTheCheckerRests) {
  // Walks a copy of the list, so unregistering tiles cannot disturb the loop.
  for (Tile* t : std::vector<Tile*>(field->tiles)) field->level->UnregisterTile(*t);
  ChoreographyEnds();
  ChoreographyEnds();
  EXPECT_EQ(empty->Count(), 1u);
  EXPECT_EQ(outOfMoves->Count(), 0u);
  EXPECT_FALSE(checker->AllowCheck);
}

TEST_F(FieldCheckerTest, OnlyTheChoreographyLockDroppingToZeroRunsACheckUntilTheLevelEnds) {
  Arrange({1, 2, 3, 4});
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, true});
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, true});
  EXPECT_EQ(outOfMoves->Count(), 0u) << "other modes and taking the lock check nothing";
  // The mode is counted: two takes need two releases, and only the second release brings it to
  // zero and runs the check.
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, true});
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, false});
  EXPECT_EQ(outOfMoves->Count(), 0u) << "the lock is still held once";
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, false});
  EXPECT_EQ(outOfMoves->Count(), 1u);

  EXPECT_TRUE(OutOfMovesAsked());
  EventManager::Broadcast(EvStartLevelCompletion{true, LevelFailReason::None});
  EXPECT_FALSE(OutOfMovesAsked()) << "a completing level is never out of moves";
  ChoreographyEnds();
  EXPECT_EQ(outOfMoves->Count(), 1u);
}

}  // namespace
}  // namespace tc
