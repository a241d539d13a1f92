/*
 * Runs the field of one level from activation to clean-up, driven by events it subscribes to while
 * the component is enabled. OnActivateField deals the tiles, OnShowTiles flies them in and then
 * lets the rule handlers listen, and completion, deactivation or disabling ends in Cleanup. The
 * tile list is not returned by the deal: it fills through OnTileOnFieldStateChanged while the
 * level makes its tiles, so that subscription must be live before an activation. The list and its
 * life tokens are kept index by index in step. The activated flag guards against a second
 * activation, and subscribed_ against listening twice.
 */
#include "gameplay/field/Field.h"

#include <algorithm>
#include <cmath>

#include "runtime/Choreography.h"
#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/FieldTemplatesCheck.h"
#include "gameplay/field/LevelLink.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/field/PowerUpLink.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "runtime/LogUtils.h"
#include "runtime/MathUtils.h"

namespace tc {

using platform::Vector3;

// Cell (2, 1, 1) lies at x = 0.57 * 2 - 0.18 = 0.96, y = -0.87 + 0.2 = -0.67 and z = -0.2 - 0.1 -
// 0.5 = -0.8. One layer outweighs up to four steps right or down in z.
platform::Vector3 Field::ToLocalCoord(const VectorInt3& cell) {
  const float x = static_cast<float>(cell.x);
  const float y = static_cast<float>(cell.y);
  const float z = static_cast<float>(cell.z);
  return {cellWorldShift.x * x + layerShift.x * z, cellWorldShift.y * y + layerShift.y * z,
          worldShiftZ.x * x + worldShiftZ.y * y + worldShiftZ.z * z};
}

// Inverts ToLocalCoord for x and y. The caller must give the layer, since its shift has to be
// taken off first and position.z is not read: (0.96, -0.67) on layer 1 gives 1.14 / 0.57 = 2 and
// -0.87 / -0.87 = 1.
VectorInt3 Field::ToCellCoord(const platform::Vector3& position, int layer) {
  const float z = static_cast<float>(layer);
  return {MathUtils::RoundToInt((position.x - layerShift.x * z) / cellWorldShift.x),
          MathUtils::RoundToInt((position.y - layerShift.y * z) / cellWorldShift.y), layer};
}

// A largest cell of (10, 8, 2) gives 5.7 by 6.96. The depth comes out as 0 however many layers
// there are, because cellWorldSize.depth is 0.
Size3 Field::LocalSizeOf(const VectorInt3& maxCellCoord) {
  return {cellWorldSize.width * static_cast<float>(maxCellCoord.x),
          cellWorldSize.height * static_cast<float>(maxCellCoord.y),
          cellWorldSize.depth * static_cast<float>(maxCellCoord.z)};
}

void Field::Serialize(platform::Archive& a) {
  a.Field("soundTileAppearEffect", soundTileAppearEffect);
}

// Fills in just what is still unset, so references given by the scene win and a later enable keeps
// what an earlier one found.
void Field::ResolveSceneReferences() {
  if (!fieldSettings) fieldSettings = GetComponent<FieldSettings>();
  if (!tileSettings) tileSettings = GetComponent<TileSettings>();
  if (fieldEventHandlers.empty())
    fieldEventHandlers = GetGameObject().GetComponentsInChildren<FieldEventHandlerBase>(true);
}

void Field::OnEnable() {
  // Has to come before the template check, which needs both settings.
  ResolveSceneReferences();
  // An effect the settings name but the data lacks would be skipped in play without a word.
  if (const auto* engine = platform::Engine::CurrentOrNull(); engine && fieldSettings && tileSettings) {
    // A problem found here is logged and nothing more; the field still subscribes and can be
    // activated.
    if (std::string why = CheckFieldTemplates(*fieldSettings, *tileSettings, engine->DataDir());
        !why.empty())
      LogUtils::LogError("Field: " + why);
  }
  EventManager::Subscribe<&Field::OnActivateField>(this);
  EventManager::Subscribe<&Field::OnShowTiles>(this);
  EventManager::Subscribe<&Field::OnDeactivateField>(this);
  EventManager::Subscribe<&Field::OnTileOnFieldStateChanged>(this);
  EventManager::Subscribe<&Field::OnSyncTileOverlappedOnTop>(this);
  EventManager::Subscribe<&Field::OnSyncPowerUpParameter>(this);
}

void Field::OnDisable() {
  EventManager::Unsubscribe<&Field::OnActivateField>(this);
  EventManager::Unsubscribe<&Field::OnShowTiles>(this);
  EventManager::Unsubscribe<&Field::OnDeactivateField>(this);
  EventManager::Unsubscribe<&Field::OnTileOnFieldStateChanged>(this);
  EventManager::Unsubscribe<&Field::OnSyncTileOverlappedOnTop>(this);
  EventManager::Unsubscribe<&Field::OnSyncPowerUpParameter>(this);
  // Returns at once when the tiles were never shown, so disabling the field at an earlier stage is
  // no special case.
  UnsubscribeFromEvents();
  Cleanup();
}

// Null between levels as well as for a level without a grid, so callers test the result before
// use.
FieldGrid* Field::Grid() const { return level ? level->fieldGrid.get() : nullptr; }

TileTemplate Field::MakeTileTemplate() const {
  TileTemplate made;
  made.tileSettings = tileSettings;
  if (fieldSettings && !fieldSettings->tileTemplate.Empty())
    made.prefab = fieldSettings->tileTemplate.Get();
  return made;
}

void Field::OnActivateField(const EvActivateField& ev) {
  LogUtils::LogInfo("Activating field");
  // Completing a level does not clear this flag: EvDeactivateField has to arrive, or the
  // activation has to fail, before another level is accepted.
  if (activated) {
    platform::Log::Warning("Field has been already activated");
    return;
  }
  if (!ev.level) {
    platform::Log::Warning("Field.OnActivateField: no level to activate");
    return;
  }
  activated = true;
  // Must be set before the deal, because DropTiles clears a failed attempt through this pointer.
  level = ev.level;

  SyncPuzzleTileOptions puzzle;
  const auto& faces = EventManager::SyncBroadcast(puzzle).puzzleTileOptions;
  // Stays 0 when nobody answers the request with puzzle faces.
  const int facesCount = faces ? static_cast<int>(faces->size()) : 0;

  SyncUserSkill skillRecord;
  EventManager::SyncBroadcast(skillRecord);
  // A player without a skill record is treated as having skill 5.
  const int32_t skill = skillRecord.userSkillOrNull ? skillRecord.userSkillOrNull->skill : 5;
  // A copy, so the adjustment below does not write into the level's own special tiles.
  SpecialTilesGameConfig specials = level->specialTiles;
  if (ev.enableAdaptiveDifficulty && level->difficultyModificator) {
    const FieldDifficultyModificator& modificator = *level->difficultyModificator;
    // Inside the class this name means the member, which hides the type of the same name; the type
    // therefore needs its tc:: prefix.
    FieldGenerationSettings = std::make_unique<tc::FieldGenerationSettings>(
        modificator.UpdateFieldGenerationSettings(level->fieldGenerationSettings, skill));
    TileSet = std::make_unique<TileSetSettings>(
        modificator.UpdateTileSetSettings(level->tileSetSettings, skill));
    specials = modificator.UpdateSpecialTiles(specials, skill, level->HasTimer());
  } else {
    TileSet = std::make_unique<TileSetSettings>(level->tileSetSettings);
    FieldGenerationSettings =
        std::make_unique<tc::FieldGenerationSettings>(level->fieldGenerationSettings);
  }
  const TileTemplate tileTemplate = MakeTileTemplate();

  // A deal with no clearable pairing leaves tiles without symbols, which must never reach
  // play: the next attempts are tried (another hand-made pairing, fresh draws), and when none
  // works the level is told it cannot be played.
  std::optional<std::vector<TilePair>> pairs;
  // With attemptsCount 2 the deals tried are 2, 3 and 4, stopping at the first that yields pairs.
  // The tiles of a failed try are already listed, so they are dropped before the next one.
  for (int i = 0; i < kActivationTries && !pairs; ++i) {
    if (i > 0) DropTiles();
    pairs = level->InstantiateTiles(tileTemplate, *FieldGenerationSettings, specials,
                                    facesCount, ev.attemptsCount + i, ev.ignoreSpecial);
  }
  if (!pairs) {
    FailActivation("no clearable pairing");
    return;
  }
  FieldLocalSize = LocalSizeOf(level->fieldGrid->MaxCellCoord());

  SyncCurrentTileSetType current;
  const TileSetDesc* tileSet =
      fieldSettings ? fieldSettings->GetTileSet(EventManager::SyncBroadcast(current).tileSetType)
                    : nullptr;
  // Puzzle faces go out before the other symbols are dealt, so pairs left without a face already
  // have suit type None when InitTilesPairOptions runs.
  if (faces) InitTilesPuzzleOptions(*pairs, *faces, tileSet);
  for (Tile* t : tiles) t->InitSpecialBehaviour(tileSet);
  TileSet->InitTilesPairOptions(tileSet, *pairs, FieldGenerationSettings->symbolsFillingCenter,
                                FieldGenerationSettings->theSameSymbolUsageProbabilityOnStart,
                                *level->fieldGrid);
  // The last gate before play: EvFieldActivationStarted is sent only after each listed tile was
  // seen to have a symbol.
  for (const Tile* t : tiles) {
    if (!t->tileOption) {
      FailActivation("a tile got no symbol from the tile set");
      return;
    }
  }
  EventManager::Broadcast(EvFieldActivationStarted{this});
}

void Field::FailActivation(const char* reason) {
  LogUtils::LogErrorFormat("Field.OnActivateField: {0} for {1}; the level cannot be played",
                           reason, level->name);
  // Cleanup sets level to null, but the event still has to name the level that failed.
  Level* failed = level;
  DropTiles();
  Cleanup();
  // Reset before the broadcast, so a listener may activate a level straight from the event.
  activated = false;
  EventManager::Broadcast(EvFieldActivationFailed{failed, reason});
}

// Empties the lists before the level clears its tiles, so a tile reported as leaving meanwhile is
// simply not found. The level pointer stays, since the next try deals from it.
void Field::DropTiles() {
  tiles.clear();
  tileLives_.clear();
  if (level) level->Clear();
}

// Hands one face to both tiles of each puzzle pair, in pair order. With three puzzle pairs and two
// faces, the first two pairs get faces 0 and 1 and the third gets suit type None. A pair with a
// tile that is not a puzzle tile is passed over and uses up no face.
void Field::InitTilesPuzzleOptions(std::span<const TilePair> pairs,
                                   std::span<const std::shared_ptr<const TileOption>> faces,
                                   const TileSetDesc* tileSet) {
  size_t i = 0;
  for (const TilePair& pair : pairs) {
    Tile* a = pair.Item1();
    Tile* b = pair.Item2();
    if (!a->IsPuzzle() || !b->IsPuzzle()) continue;
    if (i < faces.size()) {
      a->Init(faces[i], tileSet);
      b->Init(faces[i], tileSet);
      ++i;
    } else {
      a->tileSuitType = TileSuitType::None;
      b->tileSuitType = TileSuitType::None;
    }
  }
}

void Field::OnShowTiles(const EvShowTiles&) {
  if (!level) {
    platform::Log::Warning("Field.OnShowTiles: no field has been activated");
    return;
  }
  // Runs when the last tile has landed, or at once if nothing is animated. The handlers subscribe
  // first, so they are already listening when EvFieldActivated goes out.
  ShowTiles([this] {
    SubscribeToEvents();
    EventManager::Broadcast(EvFieldActivated{this});
  });
}

void Field::ShowTiles(std::function<void()> onComplete) {
  if (SkipChoreographies()) {
    for (Tile* t : tiles) t->SetAppeared(true);
    onComplete();
    return;
  }
  // Completion hangs on the last tile's flight; with no tiles it would never be called, so it is
  // called here.
  if (tiles.empty() || !level || !level->fieldGrid) {
    onComplete();
    return;
  }
  soundTileAppearEffect.Play();

  const VectorInt3 maxCell = level->fieldGrid->MaxCellCoord();
  const VectorInt3 centreCell(maxCell.x / 2, maxCell.y / 2, 0);
  std::vector<Tile*> ordered = tiles;
  // Tiles near the middle fly first. The centre is on layer 0, so height counts as distance too:
  // one layer above the centre ties with one cell beside it, and the stable sort keeps such ties
  // in registration order.
  std::stable_sort(ordered.begin(), ordered.end(), [&](const Tile* a, const Tile* b) {
    return (a->CellCoord - centreCell).sqrMagnitude() < (b->CellCoord - centreCell).sqrMagnitude();
  });

  platform::Random& random = platform::Random::Presentation();
  const float offset = std::max(cellWorldSize.width, cellWorldSize.height) *
                       (fieldSettings ? fieldSettings->appearOffsetMultiplier : 4.f);
  const TrajectoryParameters parameters =
      fieldSettings ? fieldSettings->appearParameters
                    : TrajectoryParameters{300, EasingFunction::Ease::EaseOutQuint,
                                           EasingFunction::Ease::Linear};
  const float interval = fieldSettings ? fieldSettings->appearInterval : 9.f;
  const float dispersion = fieldSettings ? fieldSettings->appearOffsetDispersion : 0.5f;
  const float curve = fieldSettings ? fieldSettings->appearCurveDispersion : 0.5f;
  // How much farther out each following tile starts, matching its longer wait. With the defaults 9
  // / 300 = 0.03, so the tile at index 10 starts 1.3 times as far away as the first. A zero
  // duration gives no growth instead of a division by zero.
  const float growth =
      parameters.duration > 0 ? interval / static_cast<float>(parameters.duration) : 0.f;
  // Drawn once for the whole field, so the tiles all curve to the same side.
  const float bend = curve * random.Range(-1.f, 1.f);
  const Vector3 centre = ToLocalCoord(maxCell / 2);

  for (size_t i = 0; i < ordered.size(); ++i) {
    Tile& tile = *ordered[i];
    tile.SetAppeared(true);
    const Vector3 p = tile.LocalPosition();
    float vx = p.x - centre.x;
    float vy = p.y - centre.y;
    // A tile this close to the centre has no clear direction outwards, so a random push is added;
    // q = 0.25 adds (0.5, 1.5). The pushed components sum to more than 0.58, which keeps the
    // length below from being zero.
    if (vx * vx + vy * vy < 1.f) {
      const float q = random.Value();
      vx += 2.f * q;
      vy += 2.f - 2.f * q;
    }
    const float length = std::sqrt(vx * vx + vy * vy);
    const float reach = offset * (1.f + growth * static_cast<float>(i));
    vx = vx / length * reach;
    vy = vy / length * reach;
    // Each axis is scaled on its own, so the direction varies as well as the distance. A
    // dispersion of 0.5 gives factors from 0.5 to 1.5.
    const platform::Vector2 u = random.InsideUnitCircle();
    vx *= 1.f + u.x * dispersion;
    vy *= 1.f + u.y * dispersion;
    tile.SetLocalPosition({p.x + vx, p.y + vy, p.z});
    const bool last = i + 1 == ordered.size();
    // (-vy, vx) is the offset turned by a quarter, which pulls the path sideways: with offset (3,
    // 0) and bend 0.5 the tile starts at p + (3, 0) and is led by p + (0, 1.5) to p. The z stays
    // that of p, so the drawing order holds during the flight. Tile i waits i * interval and the
    // durations are equal, so the last tile, which carries onComplete, ends last.
    tile.MoveTo(TimerType::EngineGraphic, {p.x - bend * vy, p.y + bend * vx, p.z}, p,
                tile.LocalScale(), parameters,
                static_cast<int32_t>(interval * static_cast<float>(i)),
                last ? std::move(onComplete) : std::function<void()>());
  }
}

void Field::SubscribeToEvents() {
  // A repeated EvShowTiles would otherwise subscribe the handlers twice.
  if (subscribed_) UnsubscribeFromEvents();
  subscribed_ = true;
  EventManager::Subscribe<&Field::OnSyncTilesAroundCount>(this);
  LevelLink::SubscribeLevelEnd(*this);
  EventManager::Subscribe<&Field::OnSyncTilesCount>(this);
  for (FieldEventHandlerBase* handler : fieldEventHandlers) handler->SubscribeToEvents(*this);
}

void Field::UnsubscribeFromEvents() {
  // Lets completion, deactivation and disabling each call this without knowing which came first.
  if (!subscribed_) return;
  subscribed_ = false;
  EventManager::Unsubscribe<&Field::OnSyncTilesAroundCount>(this);
  LevelLink::UnsubscribeLevelEnd(*this);
  EventManager::Unsubscribe<&Field::OnSyncTilesCount>(this);
  for (FieldEventHandlerBase* handler : fieldEventHandlers) handler->UnsubscribeFromEvents();
}

// After a normal end OnLevelCompleted has already cleaned up and unsubscribed, so only the flag is
// left to reset.
void Field::OnDeactivateField(const EvDeactivateField&) {
  activated = false;
  // A level left before its end (a restart, the way back to the map): its tiles are gone, so
  // the rule handlers must stop reading them.
  if (subscribed_) {
    Cleanup();
    UnsubscribeFromEvents();
  }
}

void Field::OnTileOnFieldStateChanged(const EvTileOnFieldStateChanged& ev) {
  if (!ev.tile) return;
  if (ev.isOnField) {
    tiles.push_back(ev.tile);
    tileLives_.push_back(ev.tile->Life());
    return;
  }
  const auto it = std::find(tiles.begin(), tiles.end(), ev.tile);
  if (it == tiles.end()) return;
  // The token goes first: its index is worked out from the iterator, which erasing the tile makes
  // invalid.
  tileLives_.erase(tileLives_.begin() + (it - tiles.begin()));
  tiles.erase(it);
}

void Field::OnSyncTileOverlappedOnTop(SyncTileTopOverlapped& request) {
  const FieldGrid* grid = Grid();
  // Without a grid or a tile the request is left as the asker filled it.
  if (grid && request.tile) request.overlapped = grid->TileIsTopOverlapped(*request.tile);
}

void Field::OnSyncTilesAroundCount(SyncTilesAroundCount& request) {
  if (const FieldGrid* grid = Grid())
    request.count = grid->GetTilesCountAroundFlatDirections(request.cellCoord);
}

void Field::OnSyncTilesCount(SyncTilesCount& request) {
  request.tilesCount = static_cast<int32_t>(tiles.size());
}

// Answered whenever the field is enabled, even with no level. Types other than these four leave
// the parameter untouched.
void Field::OnSyncPowerUpParameter(SyncPowerUpParameter& request) {
  const PowerUpsGameConfig config = PowerUpLink::Config();
  if (request.type == Consumables::Lightning) {
    request.parameter = config.lightningPairsCount;
  } else if (request.type == Consumables::TimeBoost) {
    request.parameter = config.timeBoostAmount;
  } else if (request.type == Consumables::ComboBoost) {
    request.parameter = config.comboBoostMultiplierAmount;
  } else if (request.type == Consumables::TimeStop) {
    request.parameter = config.timeStopDuration;
  }
}

void Field::OnLevelCompleted(bool levelFailed) {
  // Sent while the level and its tiles still exist, and not at all for a failed level.
  if (!levelFailed) EventManager::Broadcast(EvMoveFieldLevelFeature{});
  Cleanup();
  UnsubscribeFromEvents();
}

void Field::Cleanup() {
  // Taken out first: destroying a tile may reach code that reads the list.
  const std::vector<Tile*> onGrid = std::move(tiles);
  const std::vector<LifeToken> lives = std::move(tileLives_);
  tiles.clear();
  tileLives_.clear();
  for (size_t i = 0; i < onGrid.size(); ++i) {
    // The level may have destroyed this tile already, so the token is asked before the pointer is
    // followed. Asking inside the loop also catches a tile that went away with an earlier one.
    if (!lives[i].Alive()) continue;
    onGrid[i]->IsOnField = false;
    onGrid[i]->DestroyObject();
  }
  TileSet.reset();
  FieldGenerationSettings.reset();
  // The level object itself is not destroyed here. From now on Grid() gives null and the tile
  // count is 0.
  level = nullptr;
}

namespace {

// The output must not be the same vector as the input, because it is cleared before the input is
// read. Dead tiles are dropped before the condition sees them.
template <class Keep>
void FilterInto(const std::vector<Tile*>& tiles, std::vector<Tile*>& out, Keep&& keep) {
  out.clear();
  for (Tile* t : tiles) {
    if (t->Alive() && keep(*t)) out.push_back(t);
  }
}

template <class Keep>
std::vector<Tile*> Filter(const std::vector<Tile*>& tiles, Keep&& keep) {
  std::vector<Tile*> out;
  out.reserve(tiles.size());
  FilterInto(tiles, out, keep);
  return out;
}

}  // namespace

std::vector<Tile*> Field::GetAliveTiles() const {
  return Filter(tiles, [](const Tile&) { return true; });
}

std::vector<Tile*> Field::GetAvailableTiles() const {
  std::vector<Tile*> out;
  GetAvailableTiles(out);
  return out;
}

void Field::GetAvailableTiles(std::vector<Tile*>& out) const {
  FilterInto(tiles, out, [](const Tile& t) { return t.AvailableForMatch(); });
}

std::vector<Tile*> Field::GetVisibleTiles() const {
  return Filter(tiles, [](const Tile& t) { return !t.TopOverlapped(); });
}

// Together with GetInvisibleBlockedTiles this splits the alive tiles that cannot be matched into
// uncovered and covered ones, with no tile in both.
std::vector<Tile*> Field::GetVisibleBlockedTiles() const {
  return Filter(tiles, [](const Tile& t) { return !t.AvailableForMatch() && !t.TopOverlapped(); });
}

std::vector<Tile*> Field::GetInvisibleBlockedTiles() const {
  return Filter(tiles, [](const Tile& t) { return !t.AvailableForMatch() && t.TopOverlapped(); });
}

std::optional<TilePair> Field::SelectCurrentMatchingPair(
    std::span<Tile* const> available, const std::vector<Tile*>* blockedVisible) const {
  const FieldGrid* grid = Grid();
  if (!grid) return std::nullopt;
  if (auto pair = grid->SelectCurrentMatchingPair(
          available, blockedVisible, [](const Tile& t) { return t.pairingInfo.PairNumber(); }))
    return pair;
  // Reached when the available tiles offer no pair by number; the same search then runs with the
  // symbol as its key.
  return grid->SelectCurrentMatchingPair(available, blockedVisible,
                                         [](const Tile& t) { return std::optional(t.TypeId()); });
}

Tile* Field::SelectPair(const Tile& tile1) const {
  const auto pairNumber = tile1.pairingInfo.PairNumber();
  Tile* partner = nullptr;
  // Without this test, a tile that has no pair number would match any other tile that has none.
  if (pairNumber) {
    for (Tile* t : GetAvailableTiles()) {
      if (t != &tile1 && t->pairingInfo.PairNumber() == pairNumber) {
        partner = t;
        break;
      }
    }
  }
  if (partner && !partner->TopOverlapped()) return partner;
  // Visible tiles may still be blocked, so the result is not necessarily free for an ordinary
  // match. The address test keeps tile1 from being paired with itself.
  for (Tile* t : GetVisibleTiles()) {
    if (t != &tile1 && t->TypeId() == tile1.TypeId()) return t;
  }
  if (partner) return partner;
  for (Tile* t : GetAliveTiles()) {
    if (t != &tile1 && t->TypeId() == tile1.TypeId()) return t;
  }
  return nullptr;
}

}  // namespace tc
