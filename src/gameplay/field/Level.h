#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gameplay/field/FieldGenerationSettings.h"
#include "gameplay/field/FieldGenerator.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/FieldObject.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/FieldDifficultyModificator.h"
#include "gameplay/field/SpecialTilesGameConfig.h"
#include "gameplay/field/TileSetSettings.h"
#include "gameplay/field/TileTypes.h"
#include "gameplay/level/LevelId.h"
#include "events/EventManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "runtime/EnumUtils.h"
#include "runtime/ItemUnit.h"
#include "runtime/RewardDesc.h"
#include "runtime/SizeInt3.h"
#include "runtime/VectorInt3.h"

namespace tc {

class Tile;
class TileSettings;

// How one layout spot looks in hand-made pairing i.
struct PredefinedTileInfo {
  // Tiles 2k and 2k + 1 form pair k; -1 leaves the spot unpaired.
  int32_t pairingIndex = -1;
  TileType tileType = TileType::None;
  bool IsPuzzle = false;
  // The turn budget of a locked tile.
  int32_t turnsCount = 0;

  PredefinedTileInfo() = default;
  // The tile as it is now.
  explicit PredefinedTileInfo(const Tile& tile);
};

// One tile spot of a layout.
struct TileInfo {
  VectorInt3 cell;
  bool origin = false;
  // The free-tile rule's result for the whole layout, worked out by the level-flags tool.
  bool blocked = false;
  bool topBlocked = false;
  bool topOverlapped = false;
  TileType tileType = TileType::None;
  std::vector<PredefinedTileInfo> predefinedInfos;
};

struct PredefinedTutorialInfo {
  int32_t pairingIndex = -1;
  // A tutorial anchor id.
  int32_t anchorId = 0;
  TileSuitType tileSuitType = TileSuitType::None;

  PredefinedTutorialInfo() = default;
  explicit PredefinedTutorialInfo(const Tile& tile);
};

struct TutorialInfo {
  std::vector<PredefinedTutorialInfo> tutorialInfo;
};

// What every tile of a level is made from: the prepared tile object (none: tiles without an
// engine object, for tools and tests) and the authored references each tile gets.
struct TileTemplate {
  std::shared_ptr<const platform::Template> prefab;
  const TileSettings* tileSettings = nullptr;
};

enum class LevelType : int32_t {
  CollectPuzzle = 2,
  FreeItem = 3,
  Classic = 4,
  CollectLetters = 5,
  CollectNumbers = 6,
  RevealItem = 7,
};

// A prepared object the level object carries beside its tiles (a picture under them, a field
// feature), placed at a cell of the level's grid.
struct LevelObjectDesc {
  std::string prefab;  // under templates/, without .json
  VectorInt3 cell;
  friend bool operator==(const LevelObjectDesc&, const LevelObjectDesc&) = default;
};

// What a level file holds: everything authored about one level.
struct LevelData {
  LevelData();
  ~LevelData();
  LevelData(LevelData&&) noexcept;
  LevelData& operator=(LevelData&&) noexcept;

  // Kept as authored for the story and the music, which read them.
  nlohmann::json storyPoints = nlohmann::json::array();
  int32_t timeToCompleteInSeconds = 0;
  std::vector<int32_t> scoresForStars;
  SpecialTilesGameConfig specialTiles;
  bool hasKey = false;
  int32_t rewardBoxType = 1;
  std::vector<ItemUnit> mysteryBoxRewards;
  float timeBonusCoef = 1.f;
  LevelType type = LevelType::Classic;
  bool isTimedChallengeTrailLevel = false;
  std::string levelGoal;
  bool hideBackground = false;
  int32_t caseForOpeningOnComplete = 255;
  int32_t musicTheme = 2;
  int32_t musicThemeAtEndOfLevel = 0;
  bool overrideMusicThemeOnTimeLeft = false;
  float percentageOfTimeLeftForMusicSwitch = 30.f;
  bool overrideMusicThemeOnTilesLeft = false;
  float percentageOfTilesLeftForMusicSwitch = 30.f;
  SizeInt3 fieldCellSize{2, 2, 2};
  std::vector<TileInfo> layout;
  std::vector<std::unique_ptr<FieldObject>> features;
  std::vector<TutorialInfo> tutorialInfos;
  int32_t predefinedLayoutIndex = -1;
  TileSetSettings tileSetSettings;
  FieldGenerationSettings fieldGenerationSettings;
  // The prepared object shown with the HUD for this level (an objective panel); empty: none.
  std::string levelFeatureView;
  std::vector<LevelObjectDesc> objects;
  std::optional<FieldDifficultyModificator> difficultyModificator;
};

// The level object: its authored data, and the grid, tiles and generator a set-up makes.
// Setting it up builds the grid, places the embedded objects, makes one tile per layout spot
// and pairs them. Tiles made from a prepared object are children of the level's object.
class Level : public platform::Component, public LevelData {
 public:
  using LevelType = tc::LevelType;

  Level();
  ~Level() override;

  // The level object's name; a timed challenge-trail level carries "TCT" in it.
  std::string name;

  // The level object's transform; null for a level made without an engine object.
  platform::Transform* TransformOrNull() const { return transform_; }

  std::unique_ptr<FieldGenerator> fieldGenerator;
  std::unique_ptr<tc::FieldGrid> fieldGrid;
  VectorInt3 Offset;

  // The tiles made by the last set-up, in layout order; tiles removed in play stay listed
  // (destroyed), so read them only before play or through the field's list.
  const std::vector<Tile*>& Tiles() const { return tiles_; }

  // The whole set-up of the field's tiles; no result when no clearable pairing was found.
  std::optional<std::vector<TilePair>> InstantiateTiles(const TileTemplate& tileTemplate,
                                                        FieldGenerationSettings& settings,
                                                        const SpecialTilesGameConfig& specials,
                                                        int puzzleElementsCount, int attemptCount,
                                                        bool ignoreSpecial);
  std::vector<Tile*> InstantiateTiles(const TileTemplate& tileTemplate,
                                      FieldGenerationSettings& settings, const SizeInt3& gridSize,
                                      int predefinedLayoutIndex, bool hasTimer, bool ignoreSpecial);
  Tile* InstantiateTile(const TileTemplate& tileTemplate, const TileInfo& info,
                        int predefinedLayoutIndex, bool hasTimer, bool ignoreSpecial);
  Tile* InstantiateTile(const TileTemplate& tileTemplate, const VectorInt3& cell, bool init);
  // A tile added during play: the rule evaluates it and its neighbours.
  Tile* InstantiateTile(const TileTemplate& tileTemplate, const VectorInt3& cell, int pairingIndex);

  // The hand-made pairing with that index, when there is one and it pairs every tile in
  // groups of exactly two; a broken one is logged and left to the generator.
  std::optional<std::vector<TilePair>> SelectPredefinedPairs(std::span<Tile* const> tiles,
                                                             int index);
  void InitTutorialTiles(std::span<Tile* const> tiles, int index);
  std::optional<std::vector<TilePair>> GeneratePairs(std::span<Tile* const> tiles,
                                                     FieldGenerationSettings& settings,
                                                     const SpecialTilesGameConfig& specials,
                                                     int puzzleElementsCount);
  void AddSpecialBehaviours(std::span<Tile* const> tiles, bool hasTimer, bool ignoreSpecial);
  std::optional<std::vector<TilePair>> GeneratePairsAndAddSpecial(
      std::span<Tile* const> tiles, FieldGenerationSettings& settings,
      const SpecialTilesGameConfig& specials, int puzzleElementsCount, bool hasTimer,
      bool ignoreSpecial);

  // A timed challenge-trail level always has five seconds.
  bool HasTimer();
  // The grid in whole tiles.
  SizeInt3 FieldTileSize() const;
  // Whether the level pays that reward (a key, a mystery box) and the player has not had it.
  bool IsRewardAvailable(const LevelId& id, LevelRewardType type) const;
  // The goal's text id: the level's own, else its type's (the score goal with a first star).
  std::string LevelGoal() const;

  // Empties the grid and lets go of the tiles; tiles on engine objects are destroyed.
  void Clear();
  // Makes the prepared objects of `objects`, children of this level object at their cells.
  void PlaceCarriedObjects();
  void Dispose() { Clear(); }

  // Reads the level-file keys.
  void Serialize(platform::Archive& a) override;

  // The free-tile rule's upkeep.
  void RegisterTile(Tile& tile, bool init);
  void UnregisterTile(Tile& tile);
  void UpdateBlockingState(Tile& tile);
  void UpdateBlockingState(std::span<Tile* const> tiles);
  // Re-evaluates the tiles beside the tile's two sides and under it.
  void TileStateChanged(Tile& tile);

 protected:
  void Awake() override;

 private:
  Tile* MakeTile(const TileTemplate& tileTemplate);

  platform::Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Tile>> ownedTiles_;
  std::vector<platform::WeakRef<platform::GameObject>> tileObjects_;
  // The objects of `objects` made by the last set-up.
  std::vector<platform::WeakRef<platform::GameObject>> carried_;
  std::vector<Tile*> tiles_;
  // One per tile: play destroys matched tiles' objects long before the level lets go.
  std::vector<LifeToken> tileLives_;
  nlohmann::json authored_;
};

inline constexpr EnumName<LevelType> kLevelTypeNames[] = {
    {LevelType::CollectPuzzle, "CollectPuzzle"},
    {LevelType::FreeItem, "FreeItem"},
    {LevelType::Classic, "Classic"},
    {LevelType::CollectLetters, "CollectLetters"},
    {LevelType::CollectNumbers, "CollectNumbers"},
    {LevelType::RevealItem, "RevealItem"},
};
constexpr EnumTable<LevelType> EnumTableOf(LevelType) { return {"LevelType", kLevelTypeNames}; }

// The goal texts of one objective type, authored with the game controller's settings.
struct LevelTypeDesc {
  LevelType type = LevelType::Classic;
  std::string levelGoal;
  std::string levelScoreGoal;

  void Serialize(platform::Archive& a);
};

// Answered by the game controller: the description of a level type (defaults when none).
struct SyncLevelTypeDesc : Request {
  LevelType type = LevelType::Classic;
  LevelTypeDesc desc;
};

}  // namespace tc
