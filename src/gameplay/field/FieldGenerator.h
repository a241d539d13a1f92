#pragma once

#include <optional>
#include <span>
#include <vector>

#include "gameplay/field/Baskets.h"
#include "gameplay/field/FieldGenerationSettings.h"
#include "gameplay/field/FieldGrid.h"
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
  Baskets<Tile*> openTiles;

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

  static bool IsNewOpenTile(const FieldGrid& fieldGrid, const Tile* tile);
  static bool CanBeSpecial(const Tile& tile, TileType tileType);
  static bool CanBeSpecial(const Tile& tile, TileType tileType, bool predefined);
  static bool CanBeSpecial(const TilePair& pair, TileType tileType, bool predefined);
  static void ValidateSpecials(const TilePair& pair);
  static void AssignSpecialBehaviours(const SpecialTilesGameConfig& specials,
                                      std::span<const TilePair> pairs);
  static void AssignSpecialBehaviour(TileType tileType, int count, std::span<const TilePair> pairs);
  static void AssignSpecialBehaviour(TileType tileType, const TilePair& pair, bool predefined);

 private:
  using Element = BasketElement<Tile*>;

  void SelectStartTiles(const FieldGrid& fieldGrid, std::span<Tile* const> tiles);
  std::optional<TilePair> GetPair(const FieldGenerationSettings& rule, int step,
                                  const std::optional<TilePair>& prevPair,
                                  const FieldGrid& fieldGrid);
  std::optional<Element> ChooseFirstTile(const FieldGenerationSettings& rule, int step,
                                         const std::optional<TilePair>& prevPair);
  std::optional<Element> ChooseSecondTile(const FieldGenerationSettings& rule, int step,
                                          const Tile& firstTile);
  void SetPaired(const FieldGrid& fieldGrid, const Element& element);
  void AddNewOpenTiles(const FieldGrid& fieldGrid, const Element& element);
  void AddOpenTile(Tile* tile, const Element* parent);

  std::vector<Element> candidates_;
};

}  // namespace tc
