/*
 * Pairs the tiles of a field in an order that play can clear, then hands out puzzle suits and
 * special kinds. GetPairs builds an indexed board of tiles and their neighbours once, then repeats
 * Run on it until a replay of the result succeeds or the attempts run out. Run keeps a queue of
 * open tiles, takes two per step and queues the tiles this uncovers. Pairing state lives both in
 * the board arrays and in the tiles' pairingInfo, and the two are written together. BuildBoard has
 * to come before Run, since every later step works with board indices.
 */
#include "gameplay/field/FieldGenerator.h"

#include <algorithm>
#include <cstdlib>

#include "gameplay/field/RandomParameter.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "runtime/EnumerableExtensions.h"
#include "runtime/LogUtils.h"

namespace tc {

namespace {

using IndexPair = std::pair<int32_t, int32_t>;

// Axis by axis, the nearer of the two tiles of a pair.
VectorInt3 Distance(const VectorInt3& tile, const VectorInt3& a, const VectorInt3& b) {
  // The axes are taken apart, so the result can mix both tiles: for tile (5,0,1), a (1,0,0) and b
  // (6,4,1) the distances are (4,0,1) and (1,4,0), giving (1,0,0).
  return VectorInt3::Min(VectorInt3::Abs(tile - a), VectorInt3::Abs(tile - b));
}

// What a run writes into a tile, to put back before the next run.
struct TileState {
  PairingInfo pairingInfo;
  TileSuitType tileSuitType;
};

}  // namespace

// Starts a replay with no cell cleared. Cells are one bit each, rounded up to whole 64-bit words:
// 100 cells take 2 words.
void FieldGenerator::GridReplay::Reset(const SizeInt3& gridSize) {
  size = gridSize;
  const size_t cells = static_cast<size_t>(size.width) * static_cast<size_t>(size.height) *
                       static_cast<size_t>(size.depth);
  cleared.assign((cells + 63) / 64, 0);
}

// Tells whether a tile could be taken now: nothing above it and at least one free side. The grid
// itself is not changed by a replay; cells of tiles already taken are masked by the cleared bits.
// The kind callback returns a code of 0 or more for a tile, kEmpty for nothing and another
// negative code for other objects.
template <class Kind>
bool FieldGenerator::GridReplay::CanGetTile(const VectorInt3& corner, const SizeInt3& tileSize,
                                            Kind&& kind) const {
  auto holds = [&](const VectorInt3& c, bool tilesOnly) {
    if (!Valid(c)) return false;
    const size_t i = Index(c);
    // The upper bits of the index choose the word and the low six the bit: cell 130 is bit 2 of
    // word 2.
    if ((cleared[i >> 6] >> (i & 63)) & 1u) return false;
    const int32_t k = kind(c);
    return tilesOnly ? k >= 0 : k != kEmpty;
  };
  // Above, any object blocks, tile or not. A corner above the grid's last layer is not valid, so a
  // tile there has nothing over it.
  const VectorInt3 above = corner + VectorInt3::Forward;
  if (Valid(above)) {
    bool free = true;
    // Returning false has to end the walk at the first occupied cell, as a later free cell would
    // otherwise overwrite the result.
    FieldGrid::ForEachCell(above, tileSize,
                           [&](const VectorInt3& c) { return free = !holds(c, false); });
    if (!free) return false;
  }
  // A side strip whose corner lies outside the grid is free; only tiles block sideways.
  auto sideFree = [&](const VectorInt3& strip) {
    if (!Valid(strip)) return true;
    bool free = true;
    FieldGrid::ForEachCell(strip, Tile::tileEdgeSize,
                           [&](const VectorInt3& c) { return free = !holds(c, true); });
    return free;
  };
  // For a corner at x = 5 the strips start at x = 3 and x = 6. One free strip is enough.
  return sideFree(corner + VectorInt3(-2, 0, 0)) || sideFree(corner + VectorInt3(1, 0, 0));
}

void FieldGenerator::GridReplay::Take(const VectorInt3& corner, const SizeInt3& tileSize) {
  FieldGrid::ForEachCell(corner, tileSize, [&](const VectorInt3& c) {
    // A footprint may reach past the grid, and such cells have no bit to set.
    if (Valid(c)) {
      const size_t i = Index(c);
      cleared[i >> 6] |= uint64_t{1} << (i & 63);
    }
    return true;
  });
}

// Plays the pairs in the given order and stops at the first one that cannot be taken. An empty
// list counts as cleared.
template <class Kind>
bool FieldGenerator::Replay(GridReplay& replay, std::span<const TilePair> pairs, Kind&& kind) {
  for (const TilePair& pair : pairs) {
    const Tile& a = *pair.Item1();
    const Tile& b = *pair.Item2();
    // Both tiles must be free before either is taken, so a pair in which one tile covers the other
    // fails.
    if (!replay.CanGetTile(a.CellCoord, a.Size(), kind) ||
        !replay.CanGetTile(b.CellCoord, b.Size(), kind))
      return false;
    replay.Take(a.CellCoord, a.Size());
    replay.Take(b.CellCoord, b.Size());
  }
  return true;
}

// Needs no board: it reads the grid directly with a replay of its own. Only the given pairs are
// checked, so tiles outside them simply stay as obstacles.
bool FieldGenerator::IsClearable(const FieldGrid& fieldGrid, std::span<const TilePair> pairs) {
  GridReplay replay;
  replay.Reset(fieldGrid.fieldCellSize());
  return Replay(replay, pairs, [&](const VectorInt3& c) {
    const FieldObject* obj = fieldGrid.GetFieldObject(c);
    // CanGetTile looks only at the sign of a tile's code, so 0 can stand for every tile here.
    return !obj ? kEmpty : obj->AsTile() ? 0 : kOtherObject;
  });
}

// Reads a cell from the grid once and keeps its code. Meeting an unknown tile adds it to the board
// through BoardIndex, which is how BuildBoard reaches tiles that are not on the caller's list.
int32_t FieldGenerator::CellAt(const VectorInt3& c) {
  if (!replay_.Valid(c)) return kEmpty;
  // The reference stays good across the BoardIndex call because that grows boardTiles_ and
  // lookup_, not cellTile_.
  int32_t& code = cellTile_[replay_.Index(c)];
  if (code == kUnread) {
    FieldObject* obj = grid_->GetFieldObject(c);
    Tile* tile = obj ? obj->AsTile() : nullptr;
    code = tile ? BoardIndex(tile) : obj ? kOtherObject : kEmpty;
  }
  return code;
}

// Gives a tile its fixed index on the board, adding it on first sight. Indices run in order of
// arrival and never change until the next BuildBoard.
int32_t FieldGenerator::BoardIndex(Tile* tile) {
  // Open addressing over the tile's address, kept at most half full.
  auto slotOf = [this](const Tile* t) {
    // The mask works as a modulo only because the table size is a power of two; growth by doubling
    // keeps it so. Free slots must remain, or the probing loop for an absent tile would not end.
    const size_t mask = lookup_.size() - 1;
    size_t i = ((reinterpret_cast<uintptr_t>(t) >> 4) * 0x9E3779B97F4A7C15ULL >> 32) & mask;
    while (lookup_[i].first && lookup_[i].first != t) i = (i + 1) & mask;
    return i;
  };
  const size_t slot = slotOf(tile);
  if (lookup_[slot].first) return lookup_[slot].second;
  const auto index = static_cast<int32_t>(boardTiles_.size());
  boardTiles_.push_back(tile);
  // With 16 slots the ninth tile makes 18 > 16, and the table grows to 32.
  if (2 * boardTiles_.size() <= lookup_.size()) {
    lookup_[slot] = {tile, index};
    return index;
  }
  // A new size moves the slots, so the one found above is stale and every tile, the new one
  // included, is entered again.
  lookup_.assign(2 * lookup_.size(), {nullptr, 0});
  for (size_t k = 0; k < boardTiles_.size(); ++k)
    lookup_[slotOf(boardTiles_[k])] = {boardTiles_[k], static_cast<int32_t>(k)};
  return index;
}

// Takes a snapshot of the field's layout: board indices, cell codes and each tile's neighbours. It
// holds as long as tiles neither move nor change their Alive or IsOrigin values.
void FieldGenerator::BuildBoard(const FieldGrid& fieldGrid, std::span<Tile* const> tiles) {
  grid_ = &fieldGrid;
  const SizeInt3 size = fieldGrid.fieldCellSize();
  replay_.Reset(size);
  // Sized so that the listed tiles fit without growth: 144 tiles need 290 slots and get 512. This
  // must be set before the first BoardIndex call, which probes the table.
  size_t capacity = 16;
  while (capacity < 2 * tiles.size() + 2) capacity *= 2;
  lookup_.assign(capacity, {nullptr, 0});
  boardTiles_.clear();
  spanIndex_.clear();
  // The listed tiles take the first indices. spanIndex_ keeps the positions of the list, with -1
  // for a null entry.
  for (Tile* t : tiles) spanIndex_.push_back(t ? BoardIndex(t) : -1);
  cellTile_.assign(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) *
                       static_cast<size_t>(size.depth),
                   kUnread);
  // The distinct tiles of a footprint, first occurrence kept, in the grid's order.
  auto collect = [&](const VectorInt3& corner, const SizeInt3& footprint, Near& out) {
    out.count = 0;
    FieldGrid::ForEachCell(corner, footprint, [&](const VectorInt3& c) {
      const int32_t t = CellAt(c);
      // Only tiles are recorded as neighbours; empty cells and other objects have negative codes.
      if (t < 0) return true;
      for (uint8_t k = 0; k < out.count; ++k) {
        if (out.at[k] == t) return true;
      }
      if (out.count < 4) out.at[out.count++] = t;
      return true;
    });
  };
  // A tile met as a neighbour joins the board and gets its own neighbours in turn.
  for (size_t i = 0; i < boardTiles_.size(); ++i) {
    // This refers to the tile itself, not to the array slot, so it survives boardTiles_ growing
    // while neighbours are collected.
    const Tile& tile = *boardTiles_[i];
    Node n;
    n.cell = tile.CellCoord;
    n.alive = tile.Alive();
    n.origin = tile.pairingInfo.IsOrigin;
    collect(n.cell + VectorInt3::Forward, tile.Size(), n.forward);
    collect(n.cell + VectorInt3(-2, 0, 0), tile.EdgeSize(), n.left);
    collect(n.cell + VectorInt3(1, 0, 0), tile.EdgeSize(), n.right);
    collect(n.cell + VectorInt3::Backward, tile.Size(), n.backward);
    n.ringCount = 0;
    // The ring holds the neighbours on the same layer that SetPaired later asks about. Looking two
    // cells out can meet the same tile from two directions, so repeats are dropped.
    for (const VectorInt3& d : VectorInt3::FlatDirectionsAround) {
      const int32_t t = CellAt(n.cell + d * 2);
      if (t < 0 || !FieldGrid::IsTilesNear(n.cell, boardTiles_[static_cast<size_t>(t)]->CellCoord))
        continue;
      if (std::find(n.ring, n.ring + n.ringCount, t) == n.ring + n.ringCount)
        n.ring[n.ringCount++] = t;
    }
    if (nodes_.size() < boardTiles_.size()) nodes_.resize(boardTiles_.size());
    nodes_[i] = n;
  }
  // Cuts off nodes left from a larger board built earlier.
  nodes_.resize(boardTiles_.size());
  state_.resize(boardTiles_.size());
  pairingIndex_.resize(boardTiles_.size());
}

// A tile opens when it is alive, was not queued or paired before, has no remaining tile above and
// has one side clear. A side with no recorded neighbours counts as clear.
bool FieldGenerator::IsNewOpenTile(int32_t i) const {
  const Node& n = nodes_[static_cast<size_t>(i)];
  if (!n.alive || state_[static_cast<size_t>(i)] != PairingInfo::PairingState::New) return false;
  for (uint8_t k = 0; k < n.forward.count; ++k) {
    if (!Gone(n.forward.at[k])) return false;
  }
  auto allGone = [&](const Near& side) {
    for (uint8_t k = 0; k < side.count; ++k) {
      if (!Gone(side.at[k])) return false;
    }
    return true;
  };
  return allGone(n.left) || allGone(n.right);
}

// Queues a tile and marks it Open in both places. Leaving New is what keeps it from being queued a
// second time. The parent is the element whose removal opened it, or null for the starting tiles.
void FieldGenerator::AddOpenTile(int32_t tile, const Element* parent) {
  if (parent) {
    openTiles.Add(tile, *parent);
  } else {
    openTiles.Add(tile);
  }
  state_[static_cast<size_t>(tile)] = PairingInfo::PairingState::Open;
  boardTiles_[static_cast<size_t>(tile)]->pairingInfo.SetOpen();
}

// Keeps the board's copy, which SetPaired reads, in step with the tile's own index.
void FieldGenerator::SetPairingIndex(int32_t tile, int32_t index) {
  pairingIndex_[static_cast<size_t>(tile)] = index;
  boardTiles_[static_cast<size_t>(tile)]->pairingInfo.pairingIndex = index;
}

void FieldGenerator::SelectStartTiles(size_t count) {
  // Every tile is judged before any joins the queue.
  std::vector<Element>& open = candidates_;
  // The buffer is shared with the two Choose methods, which refill it, so the list is used up here
  // before the first pick.
  open.clear();
  for (size_t i = 0; i < count; ++i) {
    const int32_t t = spanIndex_[i];
    if (t >= 0 && IsNewOpenTile(t)) open.push_back({t, 0});
  }
  for (const Element& e : open) AddOpenTile(e.Value, nullptr);
}

// Returns the first pairing that survives a replay, trying the authored settings first and the
// plainest rule after them. On success the tiles keep what the run wrote; on failure the listed
// tiles get back their starting pairing data and suits, and the result is empty. The list must not
// contain null here, as each tile is read for the snapshot.
std::optional<std::vector<TilePair>> FieldGenerator::GetPairs(
    FieldGrid& fieldGrid, std::span<Tile* const> tiles, int puzzlePairsCount,
    const SpecialTilesGameConfig& specials) {
  std::vector<TileState> start;
  start.reserve(tiles.size());
  for (const Tile* t : tiles) start.push_back({t->pairingInfo, t->tileSuitType});
  auto restore = [&] {
    for (size_t i = 0; i < tiles.size(); ++i) {
      tiles[i]->pairingInfo = start[i].pairingInfo;
      tiles[i]->tileSuitType = start[i].tileSuitType;
    }
  };

  // One board serves all attempts, because a run changes pairing data and suits but not positions.
  BuildBoard(fieldGrid, tiles);
  std::optional<FieldGenerationSettings> plainest;
  const int attempts = kAttemptsWithSettings + kAttemptsWithPlainestRule;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // A failed run leaves indices, states, kinds and puzzle suits behind, and Run would start from
    // them.
    if (attempt > 0) restore();
    const bool plain = attempt >= kAttemptsWithSettings;
    if (attempt == kAttemptsWithSettings) {
      LogUtils::LogInfoFormat(
          "FieldGenerator.GetPairs: falling back to the plainest rule after {0} attempts", attempt);
      plainest = settings->Plainest();
    }
    auto pairs = Run(plain ? *plainest : *settings, tiles, puzzlePairsCount, specials);
    if (pairs) {
      // The replay checks what the queue does not: both tiles of a pair must be free at once, and
      // objects other than tiles block from above.
      replay_.Reset(fieldGrid.fieldCellSize());
      if (Replay(replay_, *pairs, [this](const VectorInt3& c) { return CellAt(c); })) return pairs;
    }
    LogUtils::LogInfoFormat(
        "FieldGenerator.GetPairs: attempt {0} gave no order that play can clear", attempt);
  }
  restore();
  openTiles.Clear();
  LogUtils::LogErrorFormat("FieldGenerator.GetPairs: no clearable pairing for {0} tiles",
                           tiles.size());
  return std::nullopt;
}

// A single run with the given rule, without the replay check and without restoring the tiles when
// it fails.
std::optional<std::vector<TilePair>> FieldGenerator::GetPairsOnce(
    const FieldGenerationSettings& rule, const FieldGrid& fieldGrid, std::span<Tile* const> tiles,
    int puzzlePairsCount, const SpecialTilesGameConfig& specials) {
  BuildBoard(fieldGrid, tiles);
  return Run(rule, tiles, puzzlePairsCount, specials);
}

// Builds one complete pairing, or gives up as soon as a step finds no open tile or no partner.
// Tiles already written by then are left as they are, for the caller to restore.
std::optional<std::vector<TilePair>> FieldGenerator::Run(const FieldGenerationSettings& rule,
                                                         std::span<Tile* const> tiles,
                                                         int puzzlePairsCount,
                                                         const SpecialTilesGameConfig& specials) {
  openTiles.Clear();
  // The run starts from what the tiles hold now: a tile off the list keeps what an earlier
  // run wrote into it.
  for (size_t i = 0; i < boardTiles_.size(); ++i) {
    state_[i] = boardTiles_[i]->pairingInfo.state;
    pairingIndex_[i] = boardTiles_[i]->pairingInfo.pairingIndex;
  }
  const int pairsCount = static_cast<int>(tiles.size() / 2);
  SelectStartTiles(tiles.size());
  std::vector<TilePair> pairs;
  pairs.reserve(static_cast<size_t>(pairsCount));
  std::optional<IndexPair> prev;
  int puzzlePairs = 0;
  for (int k = 0; k < pairsCount; ++k) {
    if (openTiles.Count() == 0) return std::nullopt;
    const auto pair = GetPair(rule, k, prev);
    if (!pair) return std::nullopt;
    // Step 3 gives indices 6 and 7, so the index tells both the step and the place in the pair.
    SetPairingIndex(pair->first, 2 * k);
    SetPairingIndex(pair->second, 2 * k + 1);
    Tile* first = boardTiles_[static_cast<size_t>(pair->first)];
    Tile* second = boardTiles_[static_cast<size_t>(pair->second)];
    // Spreads the puzzle pairs evenly and ends on the last step: 10 pairs with 3 puzzle pairs give
    // 9*1/3, 9*2/3 and 9*3/3, that is steps 3, 6 and 9. The next target, 12, is past the end.
    if (puzzlePairsCount > 0 && k == ((pairsCount - 1) * (puzzlePairs + 1)) / puzzlePairsCount) {
      first->tileSuitType = TileSuitType::Puzzle;
      second->tileSuitType = TileSuitType::Puzzle;
      ++puzzlePairs;
    }
    const TilePair tilePair(first, second);
    // Comes after the suit and the pairing state are set, since CanBeSpecial reads both the Puzzle
    // suit and IsLastOfNeighbors.
    ValidateSpecials(tilePair);
    pairs.push_back(tilePair);
    prev = pair;
  }
  AssignSpecialBehaviours(specials, pairs);
  return pairs;
}

std::optional<IndexPair> FieldGenerator::GetPair(const FieldGenerationSettings& rule, int step,
                                                 const std::optional<IndexPair>& prevPair) {
  const auto first = ChooseFirstTile(rule, step, prevPair);
  if (!first) return std::nullopt;
  // Leaves the queue before the second pick, so a tile cannot become its own partner.
  SetPaired(*first);
  // With the queue empty, the only possible partners are tiles the first one uncovers, so those
  // are opened early. Such a pair usually cannot be taken together, and the replay in GetPairs
  // then turns the attempt down.
  const bool uncoveredPartner = openTiles.Count() == 0;
  if (uncoveredPartner) {
    platform::Log::Error("Non classic generation for classic settings");
    AddNewOpenTiles(*first);
  }
  const auto second = ChooseSecondTile(rule, step, first->Value);
  if (!second) return std::nullopt;
  SetPaired(*second);
  // Normally the uncovered tiles wait until the partner is chosen, which keeps both tiles of the
  // pair open at the same time.
  if (!uncoveredPartner) AddNewOpenTiles(*first);
  AddNewOpenTiles(*second);
  return IndexPair(first->Value, second->Value);
}

std::optional<FieldGenerator::Element> FieldGenerator::ChooseFirstTile(
    const FieldGenerationSettings& rule, int step, const std::optional<IndexPair>& prevPair) {
  std::vector<Element>& candidates = candidates_;
  rule.ChoosePossibleTiles(
      step, openTiles, candidates,
      [this](int32_t t) { return nodes_[static_cast<size_t>(t)].cell.z; },
      [this](int32_t t) { return nodes_[static_cast<size_t>(t)].origin; });
  if (candidates.empty()) return std::nullopt;
  // The first step has no earlier pair to measure from, so the weights are skipped and any
  // candidate may be drawn.
  if (!prevPair) {
    return candidates[static_cast<size_t>(
        platform::Random::Current().Range(0, static_cast<int>(candidates.size())))];
  }
  const VectorInt3 a = nodes_[static_cast<size_t>(prevPair->first)].cell;
  const VectorInt3 b = nodes_[static_cast<size_t>(prevPair->second)].cell;
  const RandomParameter::Reader wx(rule.pairsDistanceWeightX), wy(rule.pairsDistanceWeightY),
      wz(rule.pairsDistanceWeightZ);
  const Element* chosen =
      RandomParameter::Choose(std::span<const Element>(candidates), [&](const Element& e) {
        const VectorInt3 d = Distance(nodes_[static_cast<size_t>(e.Value)].cell, a, b);
        // The weights multiply, so a 0 on one axis makes the whole weight 0 however good the
        // others are.
        return wx(d.x) * wy(d.y) * wz(d.z);
      });
  // Returned as a copy because the pointer leads into candidates_, which the next pick overwrites.
  return chosen ? std::optional<Element>(*chosen) : std::nullopt;
}

// Works like the first pick, but weighs each candidate by its distance on every axis to the first
// tile alone. The queue no longer holds that tile.
std::optional<FieldGenerator::Element> FieldGenerator::ChooseSecondTile(
    const FieldGenerationSettings& rule, int step, int32_t firstTile) {
  std::vector<Element>& candidates = candidates_;
  rule.ChoosePossibleTiles(
      step, openTiles, candidates,
      [this](int32_t t) { return nodes_[static_cast<size_t>(t)].cell.z; },
      [this](int32_t t) { return nodes_[static_cast<size_t>(t)].origin; });
  if (candidates.empty()) return std::nullopt;
  const VectorInt3 first = nodes_[static_cast<size_t>(firstTile)].cell;
  const RandomParameter::Reader wx(rule.distanceInPairWeightX), wy(rule.distanceInPairWeightY),
      wz(rule.distanceInPairWeightZ);
  const Element* chosen =
      RandomParameter::Choose(std::span<const Element>(candidates), [&](const Element& e) {
        const VectorInt3 d = VectorInt3::Abs(nodes_[static_cast<size_t>(e.Value)].cell - first);
        return wx(d.x) * wy(d.y) * wz(d.z);
      });
  return chosen ? std::optional<Element>(*chosen) : std::nullopt;
}

// Takes an element out of the queue, marks it Paired and records whether it was the last of its
// ring to go.
void FieldGenerator::SetPaired(const Element& element) {
  const auto t = static_cast<size_t>(element.Value);
  const Node& n = nodes_[t];
  // Stays true for a tile with no neighbours in its ring.
  bool last = true;
  for (uint8_t k = 0; k < n.ringCount; ++k) {
    const auto j = static_cast<size_t>(n.ring[k]);
    // Run assigns indices only after both tiles are marked, so a partner paired in this same step
    // does not count yet. Two adjacent tiles paired together with no index beforehand are
    // therefore not last because of each other.
    last = last && state_[j] == PairingInfo::PairingState::Paired &&
           pairingIndex_[j] != PairingInfo::defaultPairingIndex;
  }
  Tile& tile = *boardTiles_[t];
  tile.pairingInfo.IsLastOfNeighbors = last;
  openTiles.Remove(element);
  state_[t] = PairingInfo::PairingState::Paired;
  tile.pairingInfo.SetPaired();
}

void FieldGenerator::AddNewOpenTiles(const Element& element) {
  const Node& n = nodes_[static_cast<size_t>(element.Value)];
  // The tiles above are left out, since they had to be gone before this one could open. A tile
  // found in two lists is added once, as the first AddOpenTile ends its New state.
  for (const Near* near : {&n.left, &n.right, &n.backward}) {
    for (uint8_t k = 0; k < near->count; ++k) {
      if (IsNewOpenTile(near->at[k])) AddOpenTile(near->at[k], &element);
    }
  }
}

// Finds a pair that cannot be cleared in whatever order the pairs are taken, or nothing when all
// can go. Passes over the remaining pairs repeat until one removes nothing, and the first pair
// still left is returned.
std::optional<TilePair> FieldGenerator::FirstStuckPair(const FieldGrid& fieldGrid,
                                                       std::span<const TilePair> pairs) {
  // Pairs are removed from this local grid, as the parameter is const.
  FieldGrid grid = fieldGrid;
  std::vector<TilePair> left(pairs.begin(), pairs.end());
  for (bool progress = true; progress && !left.empty();) {
    progress = false;
    std::vector<TilePair> still;
    for (const TilePair& pair : left) {
      const Tile& a = *pair.Item1();
      const Tile& b = *pair.Item2();
      if (grid.CanGetTile(a) && grid.CanGetTile(b)) {
        // Clearing at once lets later pairs of the same pass use the freed space.
        for (const Tile* t : {&a, &b}) {
          FieldGrid::ForEachCell(t->CellCoord, t->Size(), [&](const VectorInt3& c) {
            grid.SetFieldObject(nullptr, c);
            return true;
          });
        }
        progress = true;
      } else {
        still.push_back(pair);
      }
    }
    left = std::move(still);
  }
  if (left.empty()) return std::nullopt;
  return left.front();
}

// Tells whether the tile's situation allows the kind, regardless of what it already carries.
// Locked depends on SetPaired having run for the tile, and the kinds that exclude puzzle tiles on
// the suit being final.
bool FieldGenerator::CanBeSpecial(const Tile& tile, TileType tileType) {
  switch (tileType) {
    case TileType::None:
    case TileType::Hidden:
      return true;
    case TileType::Locked:
      return tile.pairingInfo.IsLastOfNeighbors;
    case TileType::Flower:
    case TileType::Rabbit:
    case TileType::TimeBonus:
      return tile.Blocked() && tile.tileSuitType != TileSuitType::Puzzle;
    case TileType::Freezing:
      return tile.Blocked();
    case TileType::Basic:
      // ValidateSpecials turns a refused kind into Basic, so a tile that is already Basic stays
      // so.
      return false;
  }
  return false;
}

// Adds the claims on the tile: it must not have a kind yet. With predefined set it must be marked
// for this very kind, otherwise it must carry no mark at all.
bool FieldGenerator::CanBeSpecial(const Tile& tile, TileType tileType, bool predefined) {
  if (tile.pairingInfo.tileType != TileType::None) return false;
  const bool preset =
      predefined ? tile.predefinedTileType == tileType : tile.predefinedTileType == TileType::None;
  return preset && CanBeSpecial(tile, tileType);
}

bool FieldGenerator::CanBeSpecial(const TilePair& pair, TileType tileType, bool predefined) {
  const bool first = CanBeSpecial(*pair.Item1(), tileType, predefined);
  const bool second = CanBeSpecial(*pair.Item2(), tileType, predefined);
  // Flowers sit on both tiles of a pair, the other kinds on one, so one suitable tile is enough
  // for those.
  return tileType == TileType::Flower ? first && second : first || second;
}

void FieldGenerator::ValidateSpecials(const TilePair& pair) {
  for (Tile* t : {pair.Item1(), pair.Item2()}) {
    if (!CanBeSpecial(*t, t->pairingInfo.tileType)) t->pairingInfo.tileType = TileType::Basic;
  }
  Tile& first = *pair.Item1();
  Tile& second = *pair.Item2();
  if (first.pairingInfo.tileType == TileType::Flower) {
    second.pairingInfo.tileType =
        CanBeSpecial(second, TileType::Flower) ? TileType::Flower : TileType::Basic;
  } else if (second.pairingInfo.tileType == TileType::Flower) {
    first.pairingInfo.tileType =
        CanBeSpecial(first, TileType::Flower) ? TileType::Flower : TileType::Basic;
  }
}

// Hands out the kinds over one shuffled order of pairs. The sequence matters: a tile that has
// received a kind is no longer None and is refused to later ones. Hidden has no condition of its
// own and comes last, so it does not use up tiles that stricter kinds need.
void FieldGenerator::AssignSpecialBehaviours(const SpecialTilesGameConfig& specials,
                                             std::span<const TilePair> pairs) {
  std::vector<TilePair> order;
  order.reserve(pairs.size());
  for (const TilePair& p : EnumerableExtensions::Shuffle(pairs)) order.push_back(p);
  AssignSpecialBehaviour(TileType::Locked, specials.lockedTilesCount, order);
  AssignSpecialBehaviour(TileType::Flower, specials.flowerTilesCount, order);
  AssignSpecialBehaviour(TileType::Freezing, specials.freezingTilesCount, order);
  AssignSpecialBehaviour(TileType::Rabbit, specials.rabbitTilesCount, order);
  AssignSpecialBehaviour(TileType::TimeBonus, specials.timerTilesCount, order);
  AssignSpecialBehaviour(TileType::Hidden, specials.hiddenTilesCount, order);
}

// Serves pairs marked for this kind first and fills up to count from unmarked ones, both in the
// shuffled order.
void FieldGenerator::AssignSpecialBehaviour(TileType tileType, int count,
                                            std::span<const TilePair> pairs) {
  std::vector<TilePair> preset;
  for (const TilePair& p : pairs) {
    if (CanBeSpecial(p, tileType, true)) preset.push_back(p);
  }
  for (size_t i = 0; i < preset.size(); ++i) {
    if (static_cast<int>(i) < count) {
      AssignSpecialBehaviour(tileType, preset[i], true);
      continue;
    }
    for (Tile* t : {preset[i].Item1(), preset[i].Item2()}) {
      if (t->pairingInfo.tileType == tileType) t->pairingInfo.tileType = TileType::Basic;
    }
  }
  const int served = static_cast<int>(preset.size());
  if (served >= count) return;
  // Gathered after the marked pairs are served, so a pair that has just received its kind is not
  // offered again.
  std::vector<TilePair> others;
  for (const TilePair& p : pairs) {
    if (CanBeSpecial(p, tileType, false)) others.push_back(p);
  }
  // With a count of 5, 2 marked pairs and 10 others, n is 5 and 3 more are assigned. With only 1
  // other, n is 3 and the count is not reached.
  const int n = std::min(count, served + static_cast<int>(others.size()));
  for (int i = 0; i < n - served; ++i)
    AssignSpecialBehaviour(tileType, others[static_cast<size_t>(i)], false);
}

void FieldGenerator::AssignSpecialBehaviour(TileType tileType, const TilePair& pair,
                                            bool predefined) {
  Tile& first = *pair.Item1();
  Tile& second = *pair.Item2();
  if (tileType == TileType::Flower) {
    first.pairingInfo.tileType = TileType::Flower;
    second.pairingInfo.tileType = TileType::Flower;
    return;
  }
  // The pair passed because one of its tiles can carry the kind; that tile gets it.
  const bool firstTakes = CanBeSpecial(first, tileType, predefined);
  // The choice is made before either write because CanBeSpecial refuses a tile whose kind is set.
  // When both tiles qualify the first takes it. The partner becomes Basic, which keeps the whole
  // pair out of the kinds assigned later.
  first.pairingInfo.tileType = firstTakes ? tileType : TileType::Basic;
  second.pairingInfo.tileType = firstTakes ? TileType::Basic : tileType;
}

}  // namespace tc
