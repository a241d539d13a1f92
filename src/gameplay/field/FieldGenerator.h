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

  // Which cells hold a tile and which hold any field object, one bit each: the replay of a
  // pairing takes tiles away on a copy of these instead of a copy of the grid.
  struct GridBits {
    SizeInt3 size;
    std::vector<uint64_t> tiles;
    std::vector<uint64_t> objects;

    void Build(const FieldGrid& grid);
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
    static bool Test(const std::vector<uint64_t>& bits, size_t i) {
      return (bits[i >> 6] >> (i & 63)) & 1u;
    }
    // The free-tile rule of play, as the grid answers it.
    bool CanGetTile(const VectorInt3& corner, const SizeInt3& tileSize) const;
    void Take(const VectorInt3& corner, const SizeInt3& tileSize);
  };
  static bool Replay(GridBits& bits, std::span<const TilePair> pairs);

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

  // Indexes the tiles to pair (first, in their order) and every tile on the grid, and finds
  // each one's neighbours. The grid does not change while the tiles are paired.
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
  GridBits bits_;
  GridBits replay_;
  std::vector<Element> candidates_;
};

}  // namespace tc
