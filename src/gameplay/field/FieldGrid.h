#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "gameplay/field/FieldObject.h"
#include "runtime/SizeInt3.h"
#include "runtime/Tuple2.h"
#include "runtime/VectorInt3.h"

namespace tc {

class Tile;
using TilePair = Tuple2<Tile*, Tile*>;

// The distinct tiles of a small footprint, kept in place: a tile's strips and the cells
// above or below it hold at most four, and the upkeep after a removal must not allocate.
template <size_t N>
class FixedTiles {
 public:
  void Add(Tile* tile) {
    if (count_ < N) items_[count_++] = tile;
  }
  bool Contains(const Tile* tile) const {
    for (size_t i = 0; i < count_; ++i) {
      if (items_[i] == tile) return true;
    }
    return false;
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Tile* operator[](size_t i) const { return items_[i]; }
  Tile* const* begin() const { return items_.data(); }
  Tile* const* end() const { return items_.data() + count_; }

 private:
  std::array<Tile*, N> items_{};
  size_t count_ = 0;
};

using NearTiles = FixedTiles<4>;
using RingTiles = FixedTiles<8>;

// The level's cells, each holding the field object that covers it or nothing. Cells outside
// the grid read as empty and ignore writes.
class FieldGrid {
 public:
  // A tile's key for pairing it with another; no key never matches.
  using TileKey = std::function<std::optional<int32_t>(const Tile&)>;

  explicit FieldGrid(const SizeInt3& fieldCellSize);

  SizeInt3 fieldCellSize() const { return size_; }
  VectorInt3 MinCellCoord() const { return {0, 0, 0}; }
  VectorInt3 MaxCellCoord() const { return VectorInt3(size_) - VectorInt3::One; }

  void Clear();
  void AddToCells(FieldObject& obj);
  void RemoveFromCells(FieldObject& obj);
  void SetFieldObject(FieldObject* obj, const VectorInt3& cell);
  FieldObject* GetFieldObject(const VectorInt3& cell) const {
    return IsCellValid(cell) ? cells_[Index(cell)] : nullptr;
  }
  bool IsCellValid(const VectorInt3& cell) const {
    return cell.x >= 0 && cell.y >= 0 && cell.z >= 0 && cell.x < size_.width &&
           cell.y < size_.height && cell.z < size_.depth;
  }

  Tile* GetTile(const VectorInt3& cell) const {
    const FieldObject* obj = GetFieldObject(cell);
    return obj ? obj->AsTile() : nullptr;
  }
  // The distinct tiles of a footprint, first occurrence kept, in footprint order.
  std::vector<Tile*> GetTiles(const VectorInt3& corner, const SizeInt3& size) const;
  // The one-column strips touching a tile's sides, and the tiles over and under its cells.
  NearTiles GetLeftTiles(const Tile& tile) const;
  NearTiles GetRightTiles(const Tile& tile) const;
  NearTiles GetForwardTiles(const Tile& tile) const;
  NearTiles GetBackwardTiles(const Tile& tile) const;

  bool RectIsFree(const VectorInt3& corner, const SizeInt3& size) const;
  bool RectIsTileFree(const VectorInt3& corner, const SizeInt3& size) const;
  bool IsCellsFree(const VectorInt3& corner, const SizeInt3& size) const;
  bool TileHasFreeEdges(const VectorInt3& cell) const;

  // Free: nothing above and a free side.
  bool CanGetTile(const Tile& tile) const;
  bool TileIsTopBlocked(const Tile& tile) const;
  bool TileIsTopOverlapped(const Tile& tile) const;

  static bool IsTilesNear(const VectorInt3& cell1, const VectorInt3& cell2);
  static bool TilesCellsIntersectsOrConnects(const VectorInt3& cell1, const VectorInt3& cell2,
                                             const SizeInt3& tileSize);
  RingTiles GetTilesAroundFlatDirections(const VectorInt3& cell) const;
  int GetTilesCountAroundFlatDirections(const VectorInt3& cell) const {
    return static_cast<int>(GetTilesAroundFlatDirections(cell).size());
  }

  // Corners where a new tile would be free: on top of one of the tiles, or beside a tile of
  // the bottom layer.
  std::vector<VectorInt3> GetFreeCells(std::span<Tile* const> tiles) const;

  struct TileGroup {
    int32_t key;
    std::vector<Tile*> tiles;
  };
  // Groups in order of first appearance, members in input order; tiles without a key are
  // left out.
  static std::vector<TileGroup> GroupByKey(std::span<Tile* const> tiles, const TileKey& key);

  // A pair to suggest: two available tiles of one key, else an available tile with the tile
  // it alone covers, else an available tile with a visible blocked one of its key.
  std::optional<TilePair> SelectCurrentMatchingPair(std::span<Tile* const> available,
                                                    const std::vector<Tile*>* blockedVisibleOrNull,
                                                    const TileKey& key) const;

  // Everything stacked in the column of a tile footprint, top layer first.
  std::vector<FieldObject*> GetPileFieldObjects(const VectorInt3& cell,
                                                const SizeInt3& tileSize) const;
  bool IsSpaceExistsBetweenTiles(const Tile& tile1, const Tile& tile2) const;

  // The footprint of an object's cells, in the grid's order: layer, then row, then column,
  // each counted down from the corner.
  template <class Visit>
  static void ForEachCell(const VectorInt3& corner, const SizeInt3& size, Visit&& visit) {
    for (int32_t dz = 0; dz < size.depth; ++dz) {
      for (int32_t dy = 0; dy < size.height; ++dy) {
        for (int32_t dx = 0; dx < size.width; ++dx) {
          if (!visit(VectorInt3(corner.x - dx, corner.y - dy, corner.z - dz))) return;
        }
      }
    }
  }

 private:
  size_t Index(const VectorInt3& c) const {
    return static_cast<size_t>(c.x) +
           static_cast<size_t>(size_.width) *
               (static_cast<size_t>(c.y) +
                static_cast<size_t>(size_.height) * static_cast<size_t>(c.z));
  }
  template <class Out>
  void CollectTiles(const VectorInt3& corner, const SizeInt3& size, Out& out) const;
  // Whether every cell of the footprint passes; stops at the first that does not.
  template <class Pred>
  static bool AllCells(const VectorInt3& corner, const SizeInt3& size, Pred&& pred) {
    bool all = true;
    ForEachCell(corner, size, [&](const VectorInt3& c) { return all = pred(c); });
    return all;
  }

  SizeInt3 size_;
  std::vector<FieldObject*> cells_;
};

}  // namespace tc
