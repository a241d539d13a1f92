/*
 * Sends shuffle requests to a field and checks what moved, what stayed and whether the result can
 * still be cleared. A request is answered synchronously, so each test reads the outcome at once
 * and compares the field with what it recorded beforehand. ExpectSolvable then replays the
 * recorded pairs on a copy of the grid, which leaves the live field ready for another round. Large
 * cases start with PlayCitadel, while the refusals use a small row game with symbols dealt by
 * hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "PowerUpWorld.h"

namespace tc {
namespace {

using testing::Heard;
using testing::Row;

bool Shuffle() {
  SyncShuffle request(PowerUpReason::None);
  return EventManager::SyncBroadcast(request).executed;
}

// The tuple brings the ordering that std::set needs: x decides first, then y, then z.
std::tuple<int, int, int> Key(const VectorInt3& c) { return {c.x, c.y, c.z}; }

class ShuffleTest : public testing::PowerUpWorld {
 protected:
  // The ASSERT at the end leaves only this helper, so a wrong tile count fails the test but the
  // caller still runs on.
  void PlayCitadel() {
    MakeField();
    shuffle = &AddHandler<ShuffleHandler>();
    Skip(true);
    Play(LoadLevel("12_citadel.json"));
    ASSERT_EQ(TilesCount(), 144);
  }

  // The places the tiles occupy.
  std::set<std::tuple<int, int, int>> Places() const {
    std::set<std::tuple<int, int, int>> out;
    for (const Tile* t : field->tiles) out.insert(Key(t->CellCoord));
    return out;
  }

  // Two tiles of one symbol per pair of the solution, and the pairs in their order can be
  // taken off one after the other by the free-tile rule.
  void ExpectSolvable() {
    // The map is sorted by pair number, so walking it gives the order of removal, with negative
    // numbers before pair 0.
    std::map<int32_t, std::vector<Tile*>> byPair;
    for (Tile* t : field->GetAliveTiles()) {
      ASSERT_TRUE(t->pairingInfo.PairNumber().has_value());
      byPair[*t->pairingInfo.PairNumber()].push_back(t);
    }
    // A copy, so that emptying cells below does not touch the field under test.
    FieldGrid grid = *field->level->fieldGrid;
    for (const auto& [pair, tiles] : byPair) {
      ASSERT_EQ(tiles.size(), 2u) << "pair " << pair;
      EXPECT_EQ(tiles[0]->TypeId(), tiles[1]->TypeId()) << "pair " << pair;
      // Both tiles are checked before either is erased. A tile that only its own partner would
      // free therefore fails here.
      for (const Tile* t : tiles) {
        ASSERT_TRUE(grid.CanGetTile(*t)) << "pair " << pair;
        EXPECT_EQ(grid.GetTile(t->CellCoord), t);
      }
      for (const Tile* t : tiles) {
        FieldGrid::ForEachCell(t->CellCoord, t->Size(), [&](const VectorInt3& c) {
          grid.SetFieldObject(nullptr, c);
          return true;
        });
      }
    }
  }
};

TEST_F(ShuffleTest, EveryPairOfPlacesGetsOneSymbolAndTheNewOrderCanBeCleared) {
  PlayCitadel();
  const auto places = Places();
  // A single tile may change its symbol, but the number of tiles per symbol must come out the
  // same.
  std::map<int32_t, int> symbols;
  for (const Tile* t : field->tiles) ++symbols[t->TypeId()];
  // Created after the level has started, so it counts the shuffle's events alone: 144, one for
  // each tile.
  Heard<EvTileBlockedStateChanged> flagsShown;

  ASSERT_TRUE(Shuffle());
  EXPECT_EQ(Places(), places);
  std::map<int32_t, int> after;
  for (const Tile* t : field->tiles) ++after[t->TypeId()];
  EXPECT_EQ(after, symbols);
  ExpectSolvable();
  EXPECT_EQ(flagsShown.Count(), 144u);
  // Every tile sits on its cell again.
  for (const Tile* t : field->tiles) EXPECT_EQ(t->LocalPosition(), t->ComputeLocalPosition());
}

TEST_F(ShuffleTest, LockedTilesGoToLockedPlacesOthersAreUnlocked) {
  PlayCitadel();
  std::vector<Tile*> locked;
  for (Tile* t : field->tiles) {
    if (t->tileType == TileType::Locked) locked.push_back(t);
  }
  ASSERT_EQ(locked.size(), 2u);
  // Locked by hand, since the level is played here without the turns that would normally decide
  // it.
  for (Tile* t : locked) t->Locked = true;
  for (int round = 0; round < 5; ++round) {
    // The lambda collects the log only when the assertion fails, as the streamed message is not
    // evaluated otherwise.
    ASSERT_TRUE(Shuffle()) << "round " << round << "\n" << [&] {
      std::string lines;
      for (const auto& l : log.Lines()) lines += l.text + "\n";
      return lines;
    }();
    int marked = 0;
    for (const Tile* t : field->tiles) marked += t->pairingInfo.tileType == TileType::Locked;
    EXPECT_GE(marked, 2);
    // A tile still locked must stand on a locked place. One that the shuffle unlocked may stand on
    // either kind.
    for (const Tile* t : locked) {
      if (t->Locked) {
        EXPECT_EQ(t->pairingInfo.tileType, TileType::Locked);
      }
    }
    ExpectSolvable();
    // The shuffle may have unlocked them, so both are locked again to give the next round the same
    // start.
    for (Tile* t : locked) t->Locked = true;
    // The next shuffle waits for this one's cooldown.
    Advance(2100);
  }
}

TEST_F(ShuffleTest, TilesBeingRemovedKeepTheirCells) {
  PlayCitadel();
  const std::vector<Tile*> available = field->GetAvailableTiles();
  const auto pair = field->SelectCurrentMatchingPair(available, nullptr);
  ASSERT_TRUE(pair.has_value());
  Tile* a = pair->Item1();
  Tile* b = pair->Item2();
  // Only the flags are set and no match is started, so both tiles stay in the grid and their cells
  // can be compared afterwards.
  a->ScheduledForRemoving = true;
  b->ScheduledForRemoving = true;
  const VectorInt3 cellA = a->CellCoord;
  const VectorInt3 cellB = b->CellCoord;
  ASSERT_TRUE(Shuffle()) << [&] {
      std::string lines;
      for (const auto& l : log.Lines()) lines += l.text + "\n";
      return lines;
    }();
  EXPECT_EQ(a->CellCoord, cellA);
  EXPECT_EQ(b->CellCoord, cellB);
  // The tile and the grid each record the place, so both sides are compared.
  EXPECT_EQ(field->level->fieldGrid->GetTile(cellA), a);
  EXPECT_EQ(field->level->fieldGrid->GetTile(cellB), b);
}

TEST_F(ShuffleTest, AFailedDealLeavesCellsSymbolsAndPairingRecordsAsTheyWere) {
  MakeRowGame();
  Deal({{Row::left, 0}, {Row::right, 0}, {Row::topLeft, 1}, {Row::underLeft, 1},
        {Row::topRight, 2}, {Row::underRight, 2}});
  // Left: one tile on the other, of one symbol; no order can take them both.
  for (const VectorInt3& c : {Row::left, Row::right, Row::topRight, Row::underRight}) {
    Tile* t = At(*field, c);
    field->level->UnregisterTile(*t);
    t->DestroyObject();
  }
  ASSERT_EQ(TilesCount(), 2);
  struct Before {
    Tile* tile;
    VectorInt3 cell;
    int32_t symbol;
    int32_t pairingIndex;
  };
  std::vector<Before> before;
  for (Tile* t : field->tiles) before.push_back({t, t->CellCoord, t->TypeId(), t->pairingInfo.pairingIndex});
  Heard<EvPowerUpCooldownStart> started;
  EXPECT_FALSE(Shuffle());
  for (const Before& b : before) {
    EXPECT_EQ(b.tile->CellCoord, b.cell);
    EXPECT_EQ(b.tile->TypeId(), b.symbol);
    EXPECT_EQ(b.tile->pairingInfo.pairingIndex, b.pairingIndex);
    EXPECT_EQ(field->level->fieldGrid->GetTile(b.cell), b.tile);
  }
  // A refused shuffle starts no cooldown and leaves the game clock running.
  EXPECT_EQ(started.Count(), 0u);
  EXPECT_FALSE(Paused(TimerType::GameLogic));
}

TEST_F(ShuffleTest, UnpairedSymbolsAndAFieldOfLeavingTilesAreNotShuffled) {
  MakeRowGame();
  Deal({{Row::left, 0}, {Row::right, 3}, {Row::topLeft, 1}, {Row::underLeft, 1},
        {Row::topRight, 2}, {Row::underRight, 2}});
  // Symbols 0 and 3 occur once each, while 1 and 2 occur twice, so two tiles have no partner.
  EXPECT_FALSE(Shuffle());
  EXPECT_TRUE(log.Contains("Field contains unpaired tiles"));
  for (Tile* t : field->tiles) t->ScheduledForRemoving = true;
  EXPECT_FALSE(Shuffle());
}

TEST_F(ShuffleTest, TheCooldownAndTheClockStopLastTwoSecondsAndASecondShuffleWaits) {
  PlayCitadel();
  // PlayCitadel turned skipping on to land the tiles at once. From here the shuffle plays at its
  // real pace.
  Skip(false);
  Heard<EvPowerUpCooldownComplete> complete;
  ASSERT_TRUE(Shuffle());
  EXPECT_FALSE(Shuffle());
  SyncPowerUpCooldown during(Consumables::Shuffle);
  EXPECT_TRUE(EventManager::SyncBroadcast(during).cooldown);
  EXPECT_TRUE(Paused(TimerType::GameLogic));
  // 1990 ms and then 20 ms more make 2010 ms, which brackets the two-second mark from both sides.
  Advance(1990);
  EXPECT_TRUE(Paused(TimerType::GameLogic));
  EXPECT_EQ(complete.Count(), 0u);
  Advance(20);
  EXPECT_FALSE(Paused(TimerType::GameLogic));
  EXPECT_EQ(complete.Count(), 1u);
  SyncPowerUpCooldown after(Consumables::Shuffle);
  EXPECT_FALSE(EventManager::SyncBroadcast(after).cooldown);
  for (const Tile* t : field->tiles) EXPECT_EQ(t->LocalPosition(), t->ComputeLocalPosition());
  ExpectSolvable();
  ASSERT_TRUE(Shuffle());
}

}  // namespace
}  // namespace tc
