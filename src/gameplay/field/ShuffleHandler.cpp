/*
 * Re-deals the field's live tiles over the places they occupy, then animates the move. The deal is
 * finished first: the grid already holds the new order when the first tile starts to fly, and the
 * flights only carry the tiles there. Each tile flies in two legs, the end of the first starting
 * the second, while one timer as long as both legs serves as the cooldown and as the lock against
 * another shuffle. Unsubscribing drops that timer and completes the time stop.
 */
#include "gameplay/field/ShuffleHandler.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "runtime/Choreography.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldEffects.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LockedTile.h"
#include "gameplay/field/PowerUpLink.h"
#include "gameplay/field/PowerUpTimers.h"
#include "gameplay/field/PowerUpVideoCounters.h"
#include "gameplay/field/SpecialTilesGameConfig.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "runtime/ParticleEffectPlayer.h"

namespace tc {

using platform::Vector3;

namespace {

const FieldSettings& SettingsOf(const Field* field) {
  static const FieldSettings defaults;
  return field && field->fieldSettings ? *field->fieldSettings : defaults;
}

bool IsLockedKind(const Tile& t) { return t.tileType == TileType::Locked; }

// Takes the tile out of the list.
Tile* Take(std::vector<Tile*>& alive, std::vector<Tile*>::iterator it) {
  // The pointer is read first because erase invalidates the iterator; the rest of the list keeps
  // its order.
  Tile* t = *it;
  alive.erase(it);
  return t;
}

// A tile dealt onto a place of another kind than its own is unlocked: a locked behaviour runs
// out of turns, so the shuffle hook then removes it.
void Unlock(Tile& tile) {
  tile.Locked = false;
  if (!tile.TransformOrNull()) return;
  if (auto* locked = tile.GetComponent<LockedTile>()) locked->SetTurnsLeft(0);
}

}  // namespace

ShuffleHandler::ShuffleTileInfo::ShuffleTileInfo(const Tile& tile)
    : cellCoord(tile.CellCoord),
      blocked(tile.Blocked()),
      topBlocked(tile.TopBlocked()),
      topOverlapped(tile.TopOverlapped()),
      pairingInfo(tile.pairingInfo) {}

void ShuffleHandler::SubscribeToEvents(Field& f) {
  FieldEventHandler::SubscribeToEvents(f);
  EventManager::Subscribe<&ShuffleHandler::OnSyncPowerUpCooldown>(this);
  EventManager::Subscribe<&ShuffleHandler::OnPowerUpAd>(this);
}

// DisposeTimer does not itself broadcast EvPowerUpCooldownComplete; only OnComplete does, before
// calling it.
void ShuffleHandler::UnsubscribeFromEvents() {
  FieldEventHandler::UnsubscribeFromEvents();
  EventManager::Unsubscribe<&ShuffleHandler::OnSyncPowerUpCooldown>(this);
  EventManager::Unsubscribe<&ShuffleHandler::OnPowerUpAd>(this);
  DisposeTimer();
}

void ShuffleHandler::OnEvent(SyncShuffle& request) {
  // One shuffle at a time: a second one over a running one would end with the first's timer.
  if (timerOrNull) return;
  // A refused deal leaves request.executed untouched and starts no timer, time stop or cooldown
  // event.
  if (!Deal()) return;
  StartFlights();
  const FieldSettings& settings = SettingsOf(field);
  // Covers both legs: 300 away and 500 back would give 800. The cast precedes the sum, so the
  // addition is done in 64 bits.
  timerOrNull.emplace(
      TimerType::GameChoreographyGraphic,
      static_cast<int64_t>(settings.shuffleParametersAway.duration) +
          settings.shuffleParametersBack.duration,
      [this] { OnComplete(); },
      [](TimerInfo& info) {
        EventManager::Broadcast(
            EvPowerUpCooldownProgress{Consumables::Shuffle, info.InverseProgress()});
      });
  timeStopHelper.Start(PowerUpLink::Config().shuffleTimeStopDuration);
  // The effect is optional: without a level transform or a loaded template the shuffle still
  // counts as executed.
  if (Level* level = field->level; level && level->TransformOrNull()) {
    if (auto prepared = FieldEffects::Load(settings.shuffleEffectTemplate)) {
      if (auto* player = level->GetGameObject().AddComponent<ParticleEffectPlayer>())
        player->Init(prepared, *level->TransformOrNull(), centre_ + Tile::tileEngineEffectOffset,
                     nullptr);
    }
  }
  request.executed = true;
  EventManager::Broadcast(EvPowerUpCooldownStart{Consumables::Shuffle});
}

// Whatever can refuse the deal comes before grid.Clear(); past that point there is no undo.
bool ShuffleHandler::Deal() {
  if (!field || !field->level || !field->level->fieldGrid || !field->FieldGenerationSettings ||
      field->tiles.empty())
    return false;
  Level& level = *field->level;
  FieldGrid& grid = *level.fieldGrid;
  std::vector<Tile*> alive;
  std::vector<Tile*> removing;
  for (Tile* t : field->tiles) {
    if (!t->IsAlive() || t->ObjectDestroyed()) continue;
    if (t->Alive()) alive.push_back(t);
    if (t->ScheduledForRemoving) removing.push_back(t);
  }
  // Every tile is leaving already: nothing to deal.
  if (alive.empty()) return false;

  std::unordered_map<int32_t, int> symbols;
  for (const Tile* t : alive) ++symbols[t->TypeId()];
  for (const auto& [symbol, count] : symbols) {
    // InitPairForShuffle looks for a partner by symbol, so an odd count, such as 3 of one symbol,
    // would leave a tile without one. Nothing has been touched yet when this refuses.
    if (count % 2 != 0) {
      platform::Log::Error("Field contains unpaired tiles");
      return false;
    }
  }

  // The bounds start inverted so that the first tile sets both corners; alive is known not to be
  // empty here.
  Vector3 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
              std::numeric_limits<float>::max()};
  Vector3 high{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
               std::numeric_limits<float>::lowest()};
  // The generator works on the tiles' own records; a failed run must leave them as they were,
  // or lightning and the gavel would pair tiles of two symbols.
  std::vector<PairingInfo> before;
  // Filled in the order of alive, as the restore after a failed run matches the two by index.
  before.reserve(alive.size());
  for (Tile* t : alive) {
    const Vector3 p = t->LocalPosition();
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    before.push_back(t->pairingInfo);
    t->pairingInfo.Reset();
  }

  // Tiles on their way out are dealt around: the order must not wait for them to be taken.
  for (Tile* t : removing) grid.RemoveFromCells(*t);
  const SpecialTilesGameConfig specials(alive);
  const auto pairs = level.GeneratePairs(alive, *field->FieldGenerationSettings, specials, 0);
  // Undoes both changes made so far: the leaving tiles return to their cells and the live ones get
  // their old records back.
  if (!pairs) {
    for (Tile* t : removing) grid.AddToCells(*t);
    for (size_t i = 0; i < alive.size(); ++i) alive[i]->pairingInfo = before[i];
    return false;
  }

  // The places are copied by value, with the pairing the generator has just made, because the
  // dealing below moves the very tiles they are read from.
  std::vector<SlotPair> slots;
  slots.reserve(pairs->size());
  for (const TilePair& pair : *pairs)
    slots.emplace_back(ShuffleTileInfo(*pair.Item1()), ShuffleTileInfo(*pair.Item2()));
  // The pool below keeps the field's order and its first fitting tile is taken each time, so the
  // order of the slot pairs decides which tiles go where.
  slots = Shuffled(slots);

  // Clear empties the whole grid, so the features standing on it are noted first and put back, or
  // their cells would count as free. Live tiles return one pair at a time.
  std::vector<FieldObject*> embedded;
  for (const auto& feature : level.features) {
    if (feature->IsOnField) embedded.push_back(feature.get());
  }
  grid.Clear();
  for (Tile* t : removing) grid.AddToCells(*t);
  for (FieldObject* o : embedded) grid.AddToCells(*o);

  std::vector<Tile*> pool = alive;
  for (const SlotPair& slotPair : slots) InitPairForShuffle(pool, slotPair);

  // The middle of the box around the old positions, not their mean: tiles at x 0, 1 and 8 give 4,
  // not 3.
  centre_ = {(low.x + high.x) / 2.f, (low.y + high.y) / 2.f, (low.z + high.z) / 2.f};
  return true;
}

// The first pick may have any symbol while the second is bound to it, so a locked place goes
// first, when the choice of locked tiles is widest. Both tiles leave the pool.
void ShuffleHandler::InitPairForShuffle(std::vector<Tile*>& alive, const SlotPair& slots) {
  const bool swap = slots.second.pairingInfo.tileType == TileType::Locked;
  const ShuffleTileInfo& firstSlot = swap ? slots.second : slots.first;
  const ShuffleTileInfo& secondSlot = swap ? slots.first : slots.second;
  if (alive.empty()) return;

  const bool firstLocked = firstSlot.pairingInfo.tileType == TileType::Locked;
  // A locked place takes any locked tile, even the one that stood there; an ordinary place also
  // wants a tile from another cell.
  auto it = std::find_if(alive.begin(), alive.end(), [&](const Tile* t) {
    return firstLocked ? IsLockedKind(*t) : !IsLockedKind(*t) && t->CellCoord != firstSlot.cellCoord;
  });
  bool unlock = false;
  // No tile of the right kind is left: the kind is given up first, then the wish for another cell.
  if (it == alive.end()) {
    it = std::find_if(alive.begin(), alive.end(),
                      [&](const Tile* t) { return t->CellCoord != firstSlot.cellCoord; });
    // The last tile of all may have to stay where it is.
    if (it == alive.end()) it = alive.begin();
    unlock = true;
  }
  Tile& first = *Take(alive, it);
  if (unlock) Unlock(first);

  const bool secondLocked = secondSlot.pairingInfo.tileType == TileType::Locked;
  const int32_t symbol = first.TypeId();
  // The symbol is binding, the kind only preferred. The cell is not compared here, so the second
  // tile may land where it stood.
  auto jt = std::find_if(alive.begin(), alive.end(), [&](const Tile* t) {
    return t->TypeId() == symbol && IsLockedKind(*t) == secondLocked;
  });
  unlock = false;
  if (jt == alive.end()) {
    jt = std::find_if(alive.begin(), alive.end(),
                      [&](const Tile* t) { return t->TypeId() == symbol; });
    unlock = true;
  }
  // Every symbol is held by an even number of tiles, so a partner is always left.
  if (jt == alive.end()) return;
  Tile& second = *Take(alive, jt);
  if (unlock) Unlock(second);

  FieldGrid& grid = *field->level->fieldGrid;
  // The move comes before AddToCells, which is handed only the tile and so depends on the
  // coordinates it now carries.
  for (auto [tile, slot] : {std::pair{&first, &firstSlot}, std::pair{&second, &secondSlot}}) {
    tile->MoveToCell(slot->cellCoord, slot->blocked, slot->topBlocked, slot->topOverlapped,
                     slot->pairingInfo);
    grid.AddToCells(*tile);
  }
}

void ShuffleHandler::StartFlights() {
  if (!field) return;
  const float layerSize = std::max(field->FieldLocalSize.width, field->FieldLocalSize.height);
  // Iterates over a copy: with choreographies skipped, tiles land inside this loop and raise
  // events whose listeners could change the field's list.
  const std::vector<Tile*> tiles = field->tiles;
  for (Tile* t : tiles) FlyAway(*t, centre_, layerSize);
}

void ShuffleHandler::FlyAway(Tile& tile, const Vector3& centre, float layerSize) {
  // Skipping drops the first leg only; FlyBack must still run for its notices and the final
  // placing.
  if (SkipChoreographies()) {
    FlyBack(tile);
    return;
  }
  platform::Random& random = platform::Random::Current();
  const Vector3 p = tile.LocalPosition();
  float dx = p.x - centre.x;
  float dy = p.y - centre.y;
  float d2 = dx * dx + dy * dy;
  // At the centre there is no direction to fly in, so a random push is added: v = 0.25 adds 0.5
  // and 1.5, giving a tile exactly there d2 = 2.5.
  if (d2 < 1.f) {
    const float v = random.Value();
    dx += 2.f * v;
    dy += 2.f - 2.f * v;
    d2 = dx * dx + dy * dy;
  }
  // The flight is about layerSize * d / (d2 + 1) long: half of layerSize at distance 1 and 0.3 of
  // it at distance 3, before the random stretch of up to 30%. Beyond distance 1, outer tiles
  // therefore fly less far.
  const float f = (1.f + 0.3f * random.Value()) * layerSize / (d2 + 1.f);
  dx *= f;
  dy *= f;
  const Vector3 destination{p.x + dx, p.y + dy, p.z};
  // The offset turned by a quarter and added to the destination bends the path: an offset of (3,
  // 0) puts mid at destination + (0, 3).
  const Vector3 mid{destination.x - dy, destination.y + dx, destination.z};
  tile.MoveTo(TimerType::GameChoreographyGraphic, mid, destination, tile.LocalScale(),
              SettingsOf(field).shuffleParametersAway, 0,
              [this, &tile, life = tile.Life()] {
                if (life.Alive()) FlyBack(tile);
              });
}

void ShuffleHandler::FlyBack(Tile& tile) {
  Level* level = field ? field->level : nullptr;
  // Done before LocalPosition is read below, so the way back is measured under the new parent.
  if (platform::Transform* transform = tile.TransformOrNull()) {
    if (level && level->TransformOrNull()) transform->SetParent(level->TransformOrNull(), true);
  }
  // Both notices go out between the legs, or at once when flights are skipped. OnShuffle is the
  // hook that Unlock relies on.
  EventManager::Broadcast(EvTileBlockedStateChanged{&tile});
  tile.OnShuffle.Invoke(tile);
  if (SkipChoreographies()) {
    tile.SetupWorldPosition();
    return;
  }
  const Vector3 current = tile.LocalPosition();
  const Vector3 target = tile.ComputeLocalPosition();
  const float dx = target.x - current.x;
  const float dy = target.y - current.y;
  // The midpoint is pushed sideways by the full length of the way: from (0, 0) to (4, 0) it is (2,
  // 4).
  const Vector3 mid{(current.x + target.x) / 2.f - dy, (current.y + target.y) / 2.f + dx, target.z};
  tile.MoveTo(TimerType::GameChoreographyGraphic, mid, target, tile.LocalScale(),
              SettingsOf(field).shuffleParametersBack, 0, [&tile, life = tile.Life()] {
                if (life.Alive()) tile.SetupWorldPosition();
              });
}

// The event goes out while timerOrNull is still set, so a listener asking for the cooldown still
// hears true and a new shuffle is still refused.
void ShuffleHandler::OnComplete() {
  EventManager::Broadcast(EvPowerUpCooldownComplete{Consumables::Shuffle});
  DisposeTimer();
}

// May be called with no shuffle running. Emptying the optional is what lets OnEvent accept the
// next request.
void ShuffleHandler::DisposeTimer() {
  timeStopHelper.Complete();
  if (timerOrNull) {
    timerOrNull->Dispose();
    timerOrNull.reset();
  }
}

void ShuffleHandler::OnSyncPowerUpCooldown(SyncPowerUpCooldown& request) {
  // Requests about other power-ups pass through unchanged.
  if (request.powerUpType != Consumables::Shuffle) return;
  request.cooldown = timerOrNull.has_value();
  request.progress = timerOrNull ? timerOrNull->InverseProgress() : 0.f;
}

void ShuffleHandler::OnPowerUpAd(EvPowerUpAd& request) {
  PowerUpVideoCounters::For(Consumables::Shuffle).Answer(request);
}

}  // namespace tc
