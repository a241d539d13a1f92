#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "gameplay/field/Baskets.h"
#include "gameplay/field/FieldGenerationSettings.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/PairingInfo.h"
#include "gameplay/field/SpecialTilesGameConfig.h"
#include "gameplay/field/TileTypes.h"

namespace tc {

class Tile;

// Pairs a layout's tiles by playing it out: tiles free in the simulation wait in a queue,
// two are picked at a time and treated as removed, and what they uncover joins the queue.
// The picking order is written into each tile's pairing index, so handing out symbols pair
// by pair leaves a guaranteed way to clear the level.
class FieldGenerator {
 public:
  // Fresh draws with the level's own rule before the plainest rule is tried, and as many
  // with that one.
  static constexpr int kAttemptsWithSettings = 8;
  static constexpr int kAttemptsWithPlainestRule = 8;

  explicit FieldGenerator(FieldGenerationSettings& settings) : settings(&settings) {}

  FieldGenerationSettings* settings;
  // The open tiles of the current run, as indices into the run's board.
  Baskets<int32_t> openTiles;

  // The pairs in removal order. An order the free-tile rule of play cannot follow (a pair
  // whose second tile the first one covered, or a tile under an embedded object) is never
  // handed out: the run is drawn again, then with the plainest rule, and when nothing works
  // the tiles are left unpaired and there is no result.
  std::optional<std::vector<TilePair>> GetPairs(FieldGrid& fieldGrid, std::span<Tile* const> tiles,
                                                int puzzlePairsCount,
                                                const SpecialTilesGameConfig& specials);

  // One run with the given rule, written into the tiles whatever its outcome.
  std::optional<std::vector<TilePair>> GetPairsOnce(const FieldGenerationSettings& rule,
                                                    const FieldGrid& fieldGrid,
                                                    std::span<Tile* const> tiles,
                                                    int puzzlePairsCount,
                                                    const SpecialTilesGameConfig& specials);

  // Whether taking the pairs in order, both tiles free at once each time, clears them.
  static bool IsClearable(const FieldGrid& fieldGrid, std::span<const TilePair> pairs);
  // Whether the pairs can be taken in some order, both tiles free at once each time. Taking
  // tiles away never blocks another, so taking any free pair never spoils the rest: playing
  // every free pair until none is left decides it. Nothing when they can; otherwise the
  // first pair left that was never free.
  static std::optional<TilePair> FirstStuckPair(const FieldGrid& fieldGrid,
                                                std::span<const TilePair> pairs);

  static bool CanBeSpecial(const Tile& tile, TileType tileType);
  static bool CanBeSpecial(const Tile& tile, TileType tileType, bool predefined);
  static bool CanBeSpecial(const TilePair& pair, TileType tileType, bool predefined);
  static void ValidateSpecials(const TilePair& pair);
  static void AssignSpecialBehaviours(const SpecialTilesGameConfig& specials,
                                      std::span<const TilePair> pairs);
  static void AssignSpecialBehaviour(TileType tileType, int count, std::span<const TilePair> pairs);
  static void AssignSpecialBehaviour(TileType tileType, const TilePair& pair, bool predefined);

 private:
  using Element = BasketElement<int32_t>;

  // What a cell holds, as the board records it: a tile's board index, or one of these.
  static constexpr int32_t kUnread = -2;
  static constexpr int32_t kEmpty = -1;
  static constexpr int32_t kOtherObject = -3;

  // The replay of a pairing by the free-tile rule of play: taking a tile clears its cells in
  // a bit set, in place of a copy of the grid. `kind` says what a cell holds.
  struct GridReplay {
    SizeInt3 size;
    std::vector<uint64_t> cleared;

    void Reset(const SizeInt3& gridSize);
    bool Valid(const VectorInt3& c) const {
      return c.x >= 0 && c.y >= 0 && c.z >= 0 && c.x < size.width && c.y < size.height &&
             c.z < size.depth;
    }
    size_t Index(const VectorInt3& c) const {
      return static_cast<size_t>(c.x) +
             static_cast<size_t>(size.width) *
                 (static_cast<size_t>(c.y) +
                  static_cast<size_t>(size.height) * static_cast<size_t>(c.z));
    }
    template <class Kind>
    bool CanGetTile(const VectorInt3& corner, const SizeInt3& tileSize, Kind&& kind) const;
    void Take(const VectorInt3& corner, const SizeInt3& tileSize);
  };
  template <class Kind>
  static bool Replay(GridReplay& replay, std::span<const TilePair> pairs, Kind&& kind);

  // Up to four distinct tiles touching one side of a tile, as board indices.
  struct Near {
    uint8_t count = 0;
    int32_t at[4];
  };
  // A tile as the run reads it: where it lies, what never changes during the run, and the
  // tiles around it, looked up once per deal instead of once per question.
  struct Node {
    VectorInt3 cell;
    bool alive = false;
    bool origin = false;
    Near forward, left, right, backward;
    uint8_t ringCount = 0;
    int32_t ring[8];
  };

  // Indexes the tiles to pair (first, in their order) and every tile reached from them, and
  // finds each one's neighbours. The grid does not change while the tiles are paired.
  void BuildBoard(const FieldGrid& fieldGrid, std::span<Tile* const> tiles);
  int32_t BoardIndex(Tile* tile);
  std::optional<std::vector<TilePair>> Run(const FieldGenerationSettings& rule,
                                           std::span<Tile* const> tiles, int puzzlePairsCount,
                                           const SpecialTilesGameConfig& specials);
  bool Gone(int32_t i) const {
    return !nodes_[static_cast<size_t>(i)].alive ||
           state_[static_cast<size_t>(i)] == PairingInfo::PairingState::Paired;
  }
  bool IsNewOpenTile(int32_t i) const;
  void SelectStartTiles(size_t count);
  std::optional<std::pair<int32_t, int32_t>> GetPair(
      const FieldGenerationSettings& rule, int step,
      const std::optional<std::pair<int32_t, int32_t>>& prevPair);
  std::optional<Element> ChooseFirstTile(
      const FieldGenerationSettings& rule, int step,
      const std::optional<std::pair<int32_t, int32_t>>& prevPair);
  std::optional<Element> ChooseSecondTile(const FieldGenerationSettings& rule, int step,
                                          int32_t firstTile);
  void SetPaired(const Element& element);
  void AddNewOpenTiles(const Element& element);
  void AddOpenTile(int32_t tile, const Element* parent);
  void SetPairingIndex(int32_t tile, int32_t index);

  // The board: every array is kept between deals, so a run allocates nothing per step.
  std::vector<Tile*> boardTiles_;
  std::vector<Node> nodes_;
  std::vector<int32_t> spanIndex_;
  std::vector<int32_t> cellTile_;
  std::vector<std::pair<Tile*, int32_t>> lookup_;
  std::vector<PairingInfo::PairingState> state_;
  std::vector<int32_t> pairingIndex_;
  // What each cell holds, read from the grid the first time it is asked.
  int32_t CellAt(const VectorInt3& c);
  const FieldGrid* grid_ = nullptr;
  GridReplay replay_;
  std::vector<Element> candidates_;
};

}  // namespace tc
