/*
 * Records which object covers each cell of the level and works out from that which tiles are free,
 * near each other or fit to pair. AddToCells and RemoveFromCells write one flat array of pointers
 * the grid does not own, and the queries read it afresh, so an object's cell and size must not
 * change while it is in the grid. Footprints are walked from their maximum corner downwards. The
 * free-tile rule builds up from RectIsFree and TileHasFreeEdges to CanGetTile.
 */
#include "gameplay/field/FieldGrid.h"

#include <algorithm>
#include <cstdlib>

#include "gameplay/field/Tile.h"
#include "runtime/EnumerableExtensions.h"

namespace tc {

namespace {

void Push(std::vector<Tile*>& out, Tile* tile) {
  if (std::find(out.begin(), out.end(), tile) == out.end()) out.push_back(tile);
}

template <size_t N>
void Push(FixedTiles<N>& out, Tile* tile) {
  // A full FixedTiles drops further tiles silently, so N must cover the largest footprint passed
  // in.
  if (!out.Contains(tile)) out.Add(tile);
}

}  // namespace

// Negative sizes count as zero and give a grid with no valid cell. cells_ is sized from the
// clamped size_, which therefore has to stay declared before it.
FieldGrid::FieldGrid(const SizeInt3& fieldCellSize)
    : size_(std::max(fieldCellSize.width, 0), std::max(fieldCellSize.height, 0),
            std::max(fieldCellSize.depth, 0)),
      cells_(static_cast<size_t>(size_.width) * static_cast<size_t>(size_.height) *
                 static_cast<size_t>(size_.depth),
             nullptr) {}

void FieldGrid::Clear() { std::fill(cells_.begin(), cells_.end(), nullptr); }

// Cells held by another object are overwritten without a check. An object of size zero gets its
// flag but no cell.
void FieldGrid::AddToCells(FieldObject& obj) {
  obj.IsOnField = true;
  ForEachCell(obj.CellCoord, obj.Size(), [&](const VectorInt3& c) {
    SetFieldObject(&obj, c);
    return true;
  });
}

// Call it before CellCoord or the size changes: the cells to empty are worked out from the present
// values, and a moved object would leave its pointer in the old ones.
void FieldGrid::RemoveFromCells(FieldObject& obj) {
  obj.IsOnField = false;
  ForEachCell(obj.CellCoord, obj.Size(), [&](const VectorInt3& c) {
    SetFieldObject(nullptr, c);
    return true;
  });
}

void FieldGrid::SetFieldObject(FieldObject* obj, const VectorInt3& cell) {
  if (IsCellValid(cell)) cells_[Index(cell)] = obj;
}

template <class Out>
void FieldGrid::CollectTiles(const VectorInt3& corner, const SizeInt3& size, Out& out) const {
  ForEachCell(corner, size, [&](const VectorInt3& c) {
    if (Tile* t = GetTile(c)) Push(out, t);
    return true;
  });
}

std::vector<Tile*> FieldGrid::GetTiles(const VectorInt3& corner, const SizeInt3& size) const {
  std::vector<Tile*> out;
  CollectTiles(corner, size, out);
  return out;
}

// A two-column tile at x=5 covers columns 4 and 5, so its left strip is column 3 and its right
// strip column 6.
NearTiles FieldGrid::GetLeftTiles(const Tile& tile) const {
  NearTiles out;
  CollectTiles(tile.CellCoord + VectorInt3(-2, 0, 0), tile.EdgeSize(), out);
  return out;
}

NearTiles FieldGrid::GetRightTiles(const Tile& tile) const {
  NearTiles out;
  CollectTiles(tile.CellCoord + VectorInt3(1, 0, 0), tile.EdgeSize(), out);
  return out;
}

NearTiles FieldGrid::GetForwardTiles(const Tile& tile) const {
  NearTiles out;
  CollectTiles(tile.CellCoord + VectorInt3::Forward, tile.Size(), out);
  return out;
}

NearTiles FieldGrid::GetBackwardTiles(const Tile& tile) const {
  NearTiles out;
  CollectTiles(tile.CellCoord + VectorInt3::Backward, tile.Size(), out);
  return out;
}

// A corner outside the grid counts as free, which opens tiles at the border: at x=1 the left strip
// falls on x=-1, and over the top layer z equals the depth.
bool FieldGrid::RectIsFree(const VectorInt3& corner, const SizeInt3& size) const {
  return !IsCellValid(corner) ||
         AllCells(corner, size, [&](const VectorInt3& c) { return GetFieldObject(c) == nullptr; });
}

bool FieldGrid::RectIsTileFree(const VectorInt3& corner, const SizeInt3& size) const {
  return !IsCellValid(corner) ||
         AllCells(corner, size, [&](const VectorInt3& c) { return GetTile(c) == nullptr; });
}

// Cells outside the grid fail here, the opposite of RectIsFree, because a new tile has to fit
// entirely inside.
bool FieldGrid::IsCellsFree(const VectorInt3& corner, const SizeInt3& size) const {
  return AllCells(corner, size, [&](const VectorInt3& c) {
    return IsCellValid(c) && GetFieldObject(c) == nullptr;
  });
}

bool FieldGrid::TileHasFreeEdges(const VectorInt3& cell) const {
  return RectIsTileFree(cell + VectorInt3(-2, 0, 0), Tile::tileEdgeSize) ||
         RectIsTileFree(cell + VectorInt3(1, 0, 0), Tile::tileEdgeSize);
}

// An object over even one cell holds the tile down, while the sides count tiles only and one open
// side is enough.
bool FieldGrid::CanGetTile(const Tile& tile) const {
  return RectIsFree(tile.CellCoord + VectorInt3::Forward, tile.Size()) &&
         TileHasFreeEdges(tile.CellCoord);
}

// Needs every cell above to be covered; a half-covered tile is overlapped but not blocked.
bool FieldGrid::TileIsTopBlocked(const Tile& tile) const {
  const VectorInt3 above = tile.CellCoord + VectorInt3::Forward;
  return IsCellValid(above) && AllCells(above, tile.Size(), [&](const VectorInt3& c) {
           return GetFieldObject(c) != nullptr;
         });
}

bool FieldGrid::TileIsTopOverlapped(const Tile& tile) const {
  const VectorInt3 above = tile.CellCoord + VectorInt3::Forward;
  if (!IsCellValid(above)) return false;
  return !RectIsFree(above, tile.Size());
}

bool FieldGrid::IsTilesNear(const VectorInt3& cell1, const VectorInt3& cell2) {
  const VectorInt3 d = VectorInt3::Abs(cell1 - cell2);
  return d.z < 1 && d.x <= Tile::tileSize.width && d.y <= Tile::tileSize.height;
}

// Rows and layers have to overlap, while columns may differ by up to twice the width less one:
// with width 2, corners 3 columns apart pass and 4 apart do not.
bool FieldGrid::TilesCellsIntersectsOrConnects(const VectorInt3& cell1, const VectorInt3& cell2,
                                               const SizeInt3& tileSize) {
  const VectorInt3 d = VectorInt3::Abs(cell1 - cell2);
  return d.x < 2 * tileSize.width && d.y < tileSize.height && d.z < tileSize.depth;
}

RingTiles FieldGrid::GetTilesAroundFlatDirections(const VectorInt3& cell) const {
  RingTiles out;
  for (const VectorInt3& d : VectorInt3::FlatDirectionsAround) {
    // The probe can hit a tile whose corner lies farther out: from x=4 the probe at 6 may find a
    // tile with corner 7, which is not near for a width of 2.
    Tile* t = GetTile(cell + d * 2);
    if (t && IsTilesNear(cell, t->CellCoord)) Push(out, t);
  }
  return out;
}

std::vector<VectorInt3> FieldGrid::GetFreeCells(std::span<Tile* const> tiles) const {
  std::vector<VectorInt3> out;
  auto listed = [&](const VectorInt3& c) {
    return std::find(out.begin(), out.end(), c) != out.end();
  };
  for (const Tile* t : tiles) {
    const VectorInt3 c = t->CellCoord;
    const VectorInt3 above = c + VectorInt3::Forward;
    // A place on top ends the search for this tile, so sides are tried only for bottom tiles that
    // cannot take one.
    if (IsCellsFree(above, t->Size()) && TileHasFreeEdges(above)) {
      out.push_back(above);
      continue;
    }
    if (c.z != 0) continue;
    for (const VectorInt3& d : VectorInt3::FlatDirections) {
      const VectorInt3 b = c + VectorInt3(2 * d.x, 2 * d.y, 0);
      // Two tiles can offer the same gap, as corners (3,3,0) and (7,3,0) both do with (5,3,0),
      // hence the listed test.
      if (!listed(b) && IsCellsFree(b, t->Size()) && TileHasFreeEdges(b)) out.push_back(b);
    }
  }
  return out;
}

std::vector<FieldGrid::TileGroup> FieldGrid::GroupByKey(std::span<Tile* const> tiles,
                                                        const TileKey& key) {
  std::vector<TileGroup> groups;
  for (Tile* t : tiles) {
    const auto k = key(*t);
    if (!k) continue;
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const TileGroup& g) { return g.key == *k; });
    if (it == groups.end()) {
      groups.push_back({*k, {t}});
    } else {
      it->tiles.push_back(t);
    }
  }
  return groups;
}

std::optional<TilePair> FieldGrid::SelectCurrentMatchingPair(
    std::span<Tile* const> available, const std::vector<Tile*>* blockedVisibleOrNull,
    const TileKey& key) const {
  // The first key in input order with two available tiles wins; the shuffle varies only which of
  // its members are picked.
  for (const TileGroup& group : GroupByKey(available, key)) {
    const std::vector<Tile*>& members = group.tiles;
    if (members.size() < 2) continue;
    Tile* picked[2] = {nullptr, nullptr};
    int n = 0;
    for (Tile* t : EnumerableExtensions::Shuffle(members)) {
      picked[n++] = t;
      if (n == 2) break;
    }
    return TilePair(picked[0], picked[1]);
  }
  // Reached when no two available tiles share a key. Both fallbacks run for one tile before the
  // next, so an early tile with a blocked match goes ahead of a later one that covers its match.
  for (Tile* t : available) {
    const auto k = key(*t);
    if (!k) continue;
    for (Tile* u : GetBackwardTiles(*t)) {
      if (key(*u) != k) continue;
      const bool underneath = u->CellCoord.x == t->CellCoord.x && u->CellCoord.y == t->CellCoord.y;
      bool coveredByTAlone = true;
      for (Tile* f : GetForwardTiles(*u)) coveredByTAlone = coveredByTAlone && f == t;
      if (underneath || coveredByTAlone) return TilePair(t, u);
    }
    if (blockedVisibleOrNull) {
      for (Tile* v : *blockedVisibleOrNull) {
        if (key(*v) == k) return TilePair(t, v);
      }
    }
  }
  return std::nullopt;
}

std::vector<FieldObject*> FieldGrid::GetPileFieldObjects(const VectorInt3& cell,
                                                         const SizeInt3& tileSize) const {
  std::vector<FieldObject*> out;
  // Starts at the top layer whatever cell.z is. An object several layers deep is listed once, at
  // its topmost layer.
  ForEachCell(VectorInt3(cell.x, cell.y, size_.depth - 1),
              SizeInt3(tileSize.width, tileSize.height, size_.depth), [&](const VectorInt3& c) {
                FieldObject* obj = GetFieldObject(c);
                if (obj && std::find(out.begin(), out.end(), obj) == out.end()) out.push_back(obj);
                return true;
              });
  return out;
}

bool FieldGrid::IsSpaceExistsBetweenTiles(const Tile& tile1, const Tile& tile2) const {
  const VectorInt3 a = tile1.CellCoord;
  const VectorInt3 b = tile2.CellCoord;
  if (a.z != b.z) return true;
  // One column without a tile is enough. The tiles' own columns are scanned too: with width 2 and
  // corners 3 and 7 in one row, the pair fills columns 3, 6 and 7, so 4 and 5 decide.
  for (int32_t x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) {
    bool columnHasTile = false;
    for (int32_t y = std::min(a.y, b.y) - 2; y <= std::max(a.y, b.y) && !columnHasTile; ++y) {
      columnHasTile = GetTile(VectorInt3(x, y, a.z)) != nullptr;
    }
    if (!columnHasTile) return true;
  }
  return false;
}

}  // namespace tc
