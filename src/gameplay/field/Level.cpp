/*
 * Reads a level's authored record and deals its tiles into a grid, then keeps their blocked state
 * current as tiles come and go. A deal clears the last one, places field features, carried objects
 * and tiles, and then takes the hand-made pairing for the chosen index or, if there is none or it
 * is broken, has the generator make one. The grid answers questions about neighbours, so tiles
 * have to be in it before pairing and before a blocked state is worked out. Dealt tiles are held
 * as raw pointers with life tokens at matching indexes.
 */
#include "gameplay/field/Level.h"

#include <algorithm>
#include <map>
#include <string>

#include "events/EventManager.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/SpecialTileBase.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"
#include "runtime/LogUtils.h"

namespace tc {

PredefinedTileInfo::PredefinedTileInfo(const Tile& tile)
    : pairingIndex(tile.pairingInfo.pairingIndex),
      tileType(tile.tileType),
      IsPuzzle(tile.IsPuzzle()),
      turnsCount(0) {}

PredefinedTutorialInfo::PredefinedTutorialInfo(const Tile& tile)
    : pairingIndex(tile.pairingInfo.pairingIndex), anchorId(tile.tutorialAnchorId) {}

LevelData::LevelData() = default;
LevelData::~LevelData() = default;
LevelData::LevelData(LevelData&&) noexcept = default;
LevelData& LevelData::operator=(LevelData&&) noexcept = default;

Level::Level() = default;
Level::~Level() = default;

void Level::Awake() {
  transform_ = &GetTransform();
  // The object's name fills in only for a level that has none; HasTimer later searches this name.
  if (name.empty()) name = GetGameObject().Name();
}

void Level::Serialize(platform::Archive& a) {
  if (!a.IsReading()) {
    // Authored data goes back out as it came in.
    for (auto& [key, value] : authored_.items()) a.Field(key, value);
    return;
  }
  nlohmann::json j = nlohmann::json::object();
  for (std::string_view key : LevelFile::Keys()) {
    if (const auto* value = a.Raw(key)) j[std::string(key)] = *value;
  }
  const platform::Engine* engine = platform::Engine::CurrentOrNull();
  std::string error;
  if (!LevelFile::Read(j, engine ? engine->DataDir() : std::filesystem::path(), *this, error)) {
    a.Site().Fail(error);
  }
  authored_ = std::move(j);
}

std::optional<std::vector<TilePair>> Level::InstantiateTiles(const TileTemplate& tileTemplate,
                                                             FieldGenerationSettings& settings,
                                                             const SpecialTilesGameConfig& specials,
                                                             int puzzleElementsCount,
                                                             int attemptCount, bool ignoreSpecial) {
  LogUtils::LogInfo("Create tiles attempt: " + std::to_string(attemptCount));
  // A fixed layout index is used for every attempt; otherwise the attempt number picks it. With
  // two hand-made pairings, attempts 0 and 1 use them and attempt 2 falls past the end, so its
  // pairs are generated.
  const int index = predefinedLayoutIndex >= 0 ? predefinedLayoutIndex : attemptCount;
  const bool hasTimer = HasTimer();
  const std::vector<Tile*> tiles =
      InstantiateTiles(tileTemplate, settings, fieldCellSize, index, hasTimer, ignoreSpecial);
  // Tiles of a hand-made pairing got their behaviours as they were created, so this path returns
  // early. AddSpecialBehaviours reads pairingInfo.tileType and so has to follow the generated
  // pairing.
  if (auto pairs = SelectPredefinedPairs(tiles, index)) return pairs;
  auto pairs = GeneratePairs(tiles, settings, specials, puzzleElementsCount);
  AddSpecialBehaviours(tiles, hasTimer, ignoreSpecial);
  return pairs;
}

std::vector<Tile*> Level::InstantiateTiles(const TileTemplate& tileTemplate,
                                           FieldGenerationSettings& settings,
                                           const SizeInt3& gridSize, int index, bool hasTimer,
                                           bool ignoreSpecial) {
  Clear();
  // Centres the authored field in the grid: 10 by 8 cells around 6 by 4 give an offset of 2 and 2.
  // An odd difference is halved downwards, 3 giving 1, and equal sizes give 0.
  Offset = VectorInt3((gridSize.width - fieldCellSize.width) / 2,
                      (gridSize.height - fieldCellSize.height) / 2, 0);
  fieldGrid = std::make_unique<tc::FieldGrid>(gridSize);
  for (const auto& feature : features) {
    if (!feature->TransformOrNull()) feature->SetParentTransform(transform_);
    feature->Init(feature->CellCoord + Offset);
    fieldGrid->AddToCells(*feature);
  }
  PlaceCarriedObjects();
  for (const TileInfo& info : layout)
    InstantiateTile(tileTemplate, info, index, hasTimer, ignoreSpecial);
  // Needs the highest filled cell, so it waits until features and tiles are in the grid; the
  // generator is then built from the updated settings.
  settings.InitFieldSize(fieldGrid->MaxCellCoord());
  fieldGenerator = std::make_unique<FieldGenerator>(settings);
  return tiles_;
}

void Level::PlaceCarriedObjects() {
  // A level read for dealing alone (no object of its own) carries nothing.
  if (!platform::Engine::CurrentOrNull() || !transform_) return;
  for (const LevelObjectDesc& desc : objects) {
    const auto prepared = platform::Template::Load(desc.prefab);
    platform::GameObject* object = prepared ? platform::Instantiate(prepared, transform_) : nullptr;
    if (!object) {
      LogUtils::LogErrorFormat("Level: no prepared object {0} to carry", desc.prefab);
      continue;
    }
    object->GetTransform().SetLocalPosition(Field::ToLocalCoord(desc.cell + Offset));
    carried_.emplace_back(object);
  }
}

Tile* Level::InstantiateTile(const TileTemplate& tileTemplate, const TileInfo& info, int index,
                             bool hasTimer, bool ignoreSpecial) {
  // Passing true holds back the blocked-state work: the authored flags are set right below, and
  // later tiles of the layout are not in the grid yet.
  Tile* tile = InstantiateTile(tileTemplate, info.cell + Offset, true);
  tile->SetBlocked(info.blocked);
  tile->SetTopBlocked(info.topBlocked);
  tile->SetTopOverlapped(info.topOverlapped);
  if (info.origin) tile->pairingInfo.IsOrigin = true;
  tile->predefinedTileType = info.tileType;
  if (index >= 0 && index < static_cast<int>(info.predefinedInfos.size())) {
    const PredefinedTileInfo& p = info.predefinedInfos[static_cast<size_t>(index)];
    tile->pairingInfo.pairingIndex = p.pairingIndex;
    if (p.IsPuzzle) tile->tileSuitType = TileSuitType::Puzzle;
    tile->AddSpecialBehaviourComponent(ignoreSpecial ? TileType::Basic : p.tileType, hasTimer,
                                       p.turnsCount);
  } else {
    tile->pairingInfo.pairingIndex = PairingInfo::defaultPairingIndex;
  }
  return tile;
}

Tile* Level::MakeTile(const TileTemplate& tileTemplate) {
  // The result is never null. An instance of the template belongs to the engine and is tracked in
  // tileObjects_; without a usable template the level makes a plain tile and owns it. Clear frees
  // the two kinds differently.
  if (tileTemplate.prefab) {
    platform::GameObject* object = platform::Instantiate(tileTemplate.prefab, &GetTransform());
    Tile* tile = object ? object->GetComponent<Tile>() : nullptr;
    if (tile) {
      tileObjects_.emplace_back(object);
      return tile;
    }
    LogUtils::LogErrorFormat("Level.InstantiateTile: the tile template {0} has no Tile",
                             tileTemplate.prefab->Source());
    if (object) platform::Engine::Current().Destroy(object);
  }
  ownedTiles_.push_back(std::make_unique<Tile>());
  ownedTiles_.back()->SetParentTransform(transform_);
  return ownedTiles_.back().get();
}

Tile* Level::InstantiateTile(const TileTemplate& tileTemplate, const VectorInt3& cell, bool init) {
  Tile* tile = MakeTile(tileTemplate);
  tile->tileSettings = tileTemplate.tileSettings;
  tile->Init(cell);
  // Pushed together with the life token, since Clear matches the two lists by index. RegisterTile
  // needs a grid, so one must have been built before.
  tiles_.push_back(tile);
  tileLives_.push_back(tile->Life());
  RegisterTile(*tile, init);
  return tile;
}

Tile* Level::InstantiateTile(const TileTemplate& tileTemplate, const VectorInt3& cell,
                             int pairingIndex) {
  // Passing false suits a tile joining a field already dealt: its own blocked state and its
  // neighbours' are worked out at once.
  Tile* tile = InstantiateTile(tileTemplate, cell, false);
  tile->pairingInfo.pairingIndex = pairingIndex;
  return tile;
}

std::optional<std::vector<TilePair>> Level::SelectPredefinedPairs(std::span<Tile* const> tiles,
                                                                  int index) {
  if (index < 0 || index >= static_cast<int>(tutorialInfos.size())) return std::nullopt;
  LogUtils::LogInfo("Select predefined layout " + std::to_string(index));

  std::string broken;
  for (const Tile* t : tiles) {
    if (!t->pairingInfo.PairNumber()) {
      broken = "a tile at " + ToString(t->CellCoord) + " has no pair";
      break;
    }
  }
  const auto groups =
      FieldGrid::GroupByKey(tiles, [](const Tile& t) { return t.pairingInfo.PairNumber(); });
  for (const auto& group : groups) {
    // Only the first problem is reported: a tile without a pair number skips the group check, and
    // a number shared by three tiles gives "pair 3 has 3 tiles" and ends it.
    if (!broken.empty()) break;
    if (group.tiles.size() != 2) {
      broken = "pair " + std::to_string(group.key) + " has " + std::to_string(group.tiles.size()) +
               " tiles";
    }
  }
  std::vector<TilePair> pairs;
  if (broken.empty()) {
    pairs.reserve(groups.size());
    for (const auto& group : groups) pairs.emplace_back(group.tiles[0], group.tiles[1]);
    // Authored by hand, so checked as play would take it: some order must clear it.
    const auto stuck = fieldGrid ? FieldGenerator::FirstStuckPair(*fieldGrid, pairs) : std::nullopt;
    if (stuck) {
      broken = "it cannot be cleared: pair " +
               std::to_string(stuck->Item1()->pairingInfo.PairNumber().value_or(-1)) + " at " +
               ToString(stuck->Item1()->CellCoord) + " and " + ToString(stuck->Item2()->CellCoord) +
               " is never free";
    }
  }
  if (!broken.empty()) {
    LogUtils::LogErrorFormat(
        "Level.SelectPredefinedPairs: hand-made pairing {0} of {1} is broken ({2}); generating one",
        index, name, broken);
    // Nothing of the broken pairing may leak into the generated one.
    for (Tile* t : tiles) {
      t->pairingInfo.pairingIndex = PairingInfo::defaultPairingIndex;
      t->tileSuitType = TileSuitType::None;
      t->tileType = TileType::None;
    }
    return std::nullopt;
  }

  InitTutorialTiles(tiles, index);
  return pairs;
}

void Level::InitTutorialTiles(std::span<Tile* const> tiles, int index) {
  if (index < 0 || index >= static_cast<int>(tutorialInfos.size())) return;
  for (const PredefinedTutorialInfo& entry :
       tutorialInfos[static_cast<size_t>(index)].tutorialInfo) {
    // Matched by exact pairing index, first tile found; an entry that fits no tile is skipped, and
    // a puzzle tile keeps its suit.
    const auto it = std::find_if(tiles.begin(), tiles.end(), [&](const Tile* t) {
      return t->pairingInfo.pairingIndex == entry.pairingIndex;
    });
    if (it == tiles.end()) continue;
    Tile& tile = **it;
    tile.tutorialAnchorId = entry.anchorId;
    if (platform::GameObject* object = tile.GameObjectOrNull()) {
      SpecialTileBase::AddTutorialAnchor(*object, entry.anchorId);
    }
    if (!tile.IsPuzzle()) tile.tileSuitType = entry.tileSuitType;
  }
}

std::optional<std::vector<TilePair>> Level::GeneratePairs(std::span<Tile* const> tiles,
                                                          FieldGenerationSettings& settings,
                                                          const SpecialTilesGameConfig& specials,
                                                          int puzzleElementsCount) {
  LogUtils::LogInfo("Generate layout");
  settings.InitTilesCount(static_cast<int>(tiles.size()));
  // Both are built while the tiles are placed, so calling this first yields no pairs.
  if (!fieldGenerator || !fieldGrid) {
    LogUtils::LogError("Level.GeneratePairs: the grid has not been built");
    return std::nullopt;
  }
  return fieldGenerator->GetPairs(*fieldGrid, tiles, puzzleElementsCount, specials);
}

void Level::AddSpecialBehaviours(std::span<Tile* const> tiles, bool hasTimer, bool ignoreSpecial) {
  for (Tile* t : tiles) {
    if (ignoreSpecial) {
      t->tileType = TileType::Basic;
      continue;
    }
    // Zero turns here, where a hand-made layout passes its own count.
    t->AddSpecialBehaviourComponent(t->pairingInfo.tileType, hasTimer, 0);
  }
}

std::optional<std::vector<TilePair>> Level::GeneratePairsAndAddSpecial(
    std::span<Tile* const> tiles, FieldGenerationSettings& settings,
    const SpecialTilesGameConfig& specials, int puzzleElementsCount, bool hasTimer,
    bool ignoreSpecial) {
  // The last two steps of a deal, for tiles already placed: unlike InstantiateTiles it clears
  // nothing and does not look for a hand-made pairing.
  auto pairs = GeneratePairs(tiles, settings, specials, puzzleElementsCount);
  AddSpecialBehaviours(tiles, hasTimer, ignoreSpecial);
  return pairs;
}

bool Level::HasTimer() {
  // More than a test: a name containing TCT overwrites the authored time with 5 and marks the
  // level, so both fields are settled only after this call. Otherwise a time of 0 means no timer.
  if (name.find("TCT") != std::string::npos) {
    timeToCompleteInSeconds = 5;
    isTimedChallengeTrailLevel = true;
    return true;
  }
  return timeToCompleteInSeconds > 0;
}

bool Level::IsRewardAvailable(const LevelId& id, LevelRewardType type) const {
  bool offered = false;
  if (type == LevelRewardType::Key) offered = hasKey;
  if (type == LevelRewardType::MysteryBox) offered = !mysteryBoxRewards.empty();
  if (!offered) return false;
  SyncRewardForLevelReceived request;
  request.levelId = id;
  request.type = type;
  return !EventManager::SyncBroadcast(request).received;
}

std::string Level::LevelGoal() const {
  if (!levelGoal.empty()) return levelGoal;
  SyncLevelTypeDesc request;
  request.type = type;
  const LevelTypeDesc& desc = EventManager::SyncBroadcast(request).desc;
  // Only the first star's score counts: {0, 500} gives the plain goal, {100, 500} the score goal
  // if the type has a text for it.
  if (!scoresForStars.empty() && scoresForStars.front() > 0 && !desc.levelScoreGoal.empty()) {
    return desc.levelScoreGoal;
  }
  return desc.levelGoal;
}

void LevelTypeDesc::Serialize(platform::Archive& a) {
  a.Field("type", type).Field("levelGoal", levelGoal).Field("levelScoreGoal", levelScoreGoal);
}

SizeInt3 Level::FieldTileSize() const {
  const SizeInt3 size = fieldGrid ? fieldGrid->fieldCellSize() : fieldCellSize;
  // Two cells make one tile across, and an odd cell counts as a whole tile: 7 cells give 4, as do
  // 8. Depth is not halved.
  return {(size.width + 1) / 2, (size.height + 1) / 2, size.depth};
}

void Level::Clear() {
  // The grid lets go first, and tiles_ is emptied before ownedTiles_ frees what it points to.
  // Features stay in their list for the next deal; only their on-field flag falls.
  if (fieldGrid) fieldGrid->Clear();
  for (size_t i = 0; i < tiles_.size(); ++i) {
    if (tileLives_[i].Alive()) tiles_[i]->IsOnField = false;
  }
  for (auto& f : features) f->IsOnField = false;
  tiles_.clear();
  tileLives_.clear();
  ownedTiles_.clear();
  if (auto* engine = platform::Engine::CurrentOrNull()) {
    for (const auto& object : tileObjects_) {
      if (auto* o = object.Get()) engine->Destroy(o);
    }
  }
  tileObjects_.clear();
  // Those a won level let go (its field features) are no longer the level's.
  if (auto* engine = platform::Engine::CurrentOrNull()) {
    for (const auto& object : carried_) {
      platform::GameObject* o = object.Get();
      if (o && o->GetTransform().Parent() == transform_) engine->Destroy(o);
    }
  }
  carried_.clear();
}

void Level::RegisterTile(Tile& tile, bool init) {
  // In the grid first, because UpdateBlockingState asks it. The broadcast comes last, so with init
  // false listeners find the neighbours already updated.
  fieldGrid->AddToCells(tile);
  if (!init) {
    UpdateBlockingState(tile);
    TileStateChanged(tile);
  }
  EventManager::Broadcast(EvTileOnFieldStateChanged{true, &tile});
}

void Level::UnregisterTile(Tile& tile) {
  // Taken out before the neighbours are worked out again, or they would still count it. The tile
  // stays in tiles_ until Clear, so code that walks that list has to check the life token.
  fieldGrid->RemoveFromCells(tile);
  TileStateChanged(tile);
  EventManager::Broadcast(EvTileOnFieldStateChanged{false, &tile});
}

void Level::UpdateBlockingState(Tile& tile) {
  const bool free = fieldGrid->CanGetTile(tile);
  // True when the flag and the grid disagree, so an unchanged tile sends no event. At the
  // broadcast Blocked() is new, while the two top flags still hold their old values.
  if (tile.Blocked() != !free) {
    tile.SetBlocked(!free);
    EventManager::Broadcast(EvTileBlockedStateChanged{&tile});
  }
  if (free) {
    tile.SetTopBlocked(false);
    tile.SetTopOverlapped(false);
  } else {
    tile.SetTopBlocked(fieldGrid->TileIsTopBlocked(tile));
    tile.SetTopOverlapped(fieldGrid->TileIsTopOverlapped(tile));
  }
}

void Level::UpdateBlockingState(std::span<Tile* const> tiles) {
  for (Tile* t : tiles) UpdateBlockingState(*t);
}

void Level::TileStateChanged(Tile& tile) {
  // One step outwards and no further: UpdateBlockingState does not call back here, so there is no
  // chain. The tile itself is not included; RegisterTile handles it apart.
  for (Tile* t : fieldGrid->GetLeftTiles(tile)) UpdateBlockingState(*t);
  for (Tile* t : fieldGrid->GetRightTiles(tile)) UpdateBlockingState(*t);
  for (Tile* t : fieldGrid->GetBackwardTiles(tile)) UpdateBlockingState(*t);
}

}  // namespace tc
