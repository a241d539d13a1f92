/*
 * Keeps a tile locked while a count of turns is above zero and shows that count on the tile. Field
 * activation and shuffles set the count from the number of surrounding tiles, and neighbours
 * leaving or arriving move it by one. These changes go through SetTurnsLeft, which notifies
 * listeners and lets ValidateState pick the active or inactive state. TurnsView listens to the
 * same notification and writes the number into the tile's counter text.
 */
#include "gameplay/field/LockedTile.h"

#include <algorithm>
#include <string>

#include "events/EventManager.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/LevelLink.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Log.h"

namespace tc {

void LockedTile::Awake() {
  SpecialTileBase::Awake();
  // The counter follows this tile's turns; a tile template cannot know which tiles lock.
  GetGameObject().AddComponent<TurnsView>();
}

// With a preset of 3, budget and count both start at 3. With 0 the count stays 0 until
// OnFieldActivated fills it from the budget.
void LockedTile::Init(int32_t presetTurns, const FieldGameConfig& config,
                      const AudioEvent& unlockSound) {
  soundGameFieldLockedTileUnlock = unlockSound;
  effectDurationInTurns =
      presetTurns != 0 ? presetTurns : config.lockedTileConfig.GetTurnsCount();
  turnsLeft = presetTurns;
}

void LockedTile::ToggleUI(bool enabled) {
  SpecialTileBase::ToggleUI(enabled);
  // Sent for both values of enabled, so the counter text is refreshed even when the count itself
  // did not change.
  OnTurnsCountChanged.Invoke(turnsLeft);
}

void LockedTile::OnEnable() {
  // attached_ keeps a repeated enable from registering the listeners twice, and OnDisable relies
  // on it to undo them once.
  if (!Self || attached_) return;
  attached_ = true;
  const LifeToken life = Life();
  appearedListener_ = Self->OnAppeared.Add([this, life](Tile&) {
    if (life.Alive()) ValidateState();
  });
  shuffleListener_ = Self->OnShuffle.Add([this, life](Tile&) {
    if (life.Alive()) InitState(false);
  });
  EventManager::Subscribe<&LockedTile::OnTileOnFieldStateChanged>(this);
  EventManager::Subscribe<&LockedTile::OnFieldActivated>(this);
}

void LockedTile::OnDisable() {
  if (!attached_) return;
  attached_ = false;
  if (Self) {
    Self->OnAppeared.Remove(appearedListener_);
    Self->OnShuffle.Remove(shuffleListener_);
  }
  EventManager::Unsubscribe<&LockedTile::OnTileOnFieldStateChanged>(this);
  EventManager::Unsubscribe<&LockedTile::OnFieldActivated>(this);
}

void LockedTile::Start() {
  // state stays None here, so a tile that turns out to need no turns goes inactive without the
  // unlock sound.
  if (Self) Self->Locked = true;
  ToggleUI(true);
}

void LockedTile::SetTurnsLeft(int32_t value) {
  turnsLeft = value;
  OnTurnsCountChanged.Invoke(value);
  ValidateState();
}

void LockedTile::InitState(bool first) {
  if (!Self) return;
  SyncTilesAroundCount around(Self->CellCoord);
  EventManager::SyncBroadcast(around);
  // The budget only shrinks here. With a budget of 3 and 2 tiles around it becomes 2; a later
  // shuffle to a place with 4 around leaves it at 2, and a count of 1 stays 1.
  effectDurationInTurns = std::min(effectDurationInTurns, around.count);
  SetTurnsLeft(first ? effectDurationInTurns : std::min(turnsLeft, effectDurationInTurns));
  ValidateState();
  // SetTurnsLeft has by now cleared Self->Locked through BecomeInactive.
  if (turnsLeft == 0) DestroySelf();
}

void LockedTile::ValidateState() {
  if (turnsLeft != 0) {
    BecomeActive();
  } else {
    BecomeInactive();
  }
}

void LockedTile::BecomeActive() {
  if (state == State::Active) return;
  state = State::Active;
  if (Self) Self->Locked = true;
  ToggleUI(true);
}

void LockedTile::BecomeInactive() {
  if (state == State::Inactive) return;
  if (state == State::Active && !soundGameFieldLockedTileUnlock.clip.Empty())
    soundGameFieldLockedTileUnlock.Play();
  state = State::Inactive;
  if (Self) Self->Locked = false;
  ToggleUI(false);
}

void LockedTile::OnTileOnFieldStateChanged(const EvTileOnFieldStateChanged& ev) {
  if (!Self || !ev.tile || ev.tile == Self || !Self->Alive() || !Self->IsNeighborOf(*ev.tile))
    return;
  if (ev.isOnField) {
    // A count of 0 can rise to 1 here, which locks the tile again.
    SetTurnsLeft(std::min(effectDurationInTurns, turnsLeft + 1));
  } else {
    SetTurnsLeft(std::max(0, turnsLeft - 1));
  }
}

void LockedTile::OnFieldActivated(const EvFieldActivated&) { InitState(true); }

void TurnsView::Awake() {
  tile = GetComponentInParent<LockedTile>(true);
  Tile* owner = GetComponentInParent<Tile>(true);
  if (!tile || !owner) {
    platform::Log::Warning("Tile not found");
    return;
  }
  text = &owner->view.textCounter;
  tileLife_ = tile->Life();
  listener_ = tile->OnTurnsCountChanged.Add([this, life = Life()](int32_t count) {
    if (life.Alive() && text) text->text = std::to_string(count);
  });
}

void TurnsView::OnDestroy() {
  // tile is a raw pointer, so tileLife_ must confirm that it still exists before it is touched.
  if (listener_ != 0 && tileLife_.Alive()) tile->OnTurnsCountChanged.Remove(listener_);
  listener_ = 0;
}

}  // namespace tc
