/*
 * Turns taps on tiles into selections and matched pairs. TileTapInput makes the tiles of a
 * starting field clickable, and TileClickHandler answers the tile clicks: a blocked tile shakes, a
 * free one is selected, deselected or paired. A pair goes through the executor, which first
 * prepares both tiles in parallel and then checks the pair again before broadcasting EvMatchTiles.
 * Taking the handler off a field clears the pairs still waiting.
 */
#include "gameplay/level/TileClickHandler.h"

#include <memory>

#include "runtime/Choreography.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/Tile.h"
#include "runtime/CmdParallel.h"
#include "runtime/CommandReaper.h"
#include "runtime/Ticks.h"

namespace tc {

namespace {

// Still a tile a pair can take: not destroyed, on the grid, not being removed.
bool StillOnField(const platform::WeakRef<Tile>& ref) {
  const Tile* tile = ref.Get();
  return tile && !tile->ObjectDestroyed() && tile->Alive();
}

// Sends the pair on when both tiles are still there and still match; a pair that lost a
// tile to something else meanwhile (a lightning, a gavel, the end of the level) is dropped.
class CmdBroadcastMatch : public ICommand {
 public:
  // The weak references are taken beside the pair because either tile may be destroyed while the
  // command waits in the queue.
  explicit CmdBroadcastMatch(const TilePair& pair)
      : pair_(pair), first_(pair.Item1()), second_(pair.Item2()) {}

  void Execute(Executor& executor) override {
    // Set whether or not the pair is sent: a dropped pair must not hold up the pairs queued after
    // it.
    completed_ = true;
    if (StillOnField(first_) && StillOnField(second_) &&
        pair_.Item1()->TypeId() == pair_.Item2()->TypeId()) {
      EventManager::Broadcast(EvMatchTiles{pair_});
    }
    executor.ValidateCompletion();
  }
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  TilePair pair_;
  platform::WeakRef<Tile> first_;
  platform::WeakRef<Tile> second_;
  bool completed_ = false;
};

}  // namespace

// self_ is a shared cell holding this pointer. The tile's listener keeps only a weak reference to
// it, so a late call finds the cell gone or null, not a dead command.
CmdPrepareTileToRemove::CmdPrepareTileToRemove(Tile& tile)
    : tile_(&tile), tileRef_(&tile), self_(std::make_shared<CmdPrepareTileToRemove*>(this)) {}

CmdPrepareTileToRemove::~CmdPrepareTileToRemove() {
  StopWaiting();
  *self_ = nullptr;
}

void CmdPrepareTileToRemove::Execute(Executor& executor) {
  Begin(executor);
  // A tile already gone counts as prepared; CmdBroadcastMatch then drops the pair.
  if (!StillOnField(tileRef_)) {
    Complete();
    return;
  }
  SyncPrepareTileToRemove request(tile_);
  EventManager::SyncBroadcast(request);
  if (!request.needWaitEffect) {
    Complete();
    return;
  }
  // A tile that must turn face up first says so now and is ready on a later frame.
  EventManager::Subscribe<&CmdPrepareTileToRemove::OnTileReadyToRemove>(this);
  // Leaving the field or being destroyed ends the wait too, since such a tile may never report
  // ready and the queue would stand still.
  EventManager::Subscribe<&CmdPrepareTileToRemove::OnTileOnFieldStateChanged>(this);
  destroyedListener_ = tile_->OnDestroyed.Add([self = std::weak_ptr(self_)](Tile&) {
    if (const auto alive = self.lock(); alive && *alive) (*alive)->Complete();
  });
}

void CmdPrepareTileToRemove::OnTileReadyToRemove(const EvTileReadyToRemove& ev) {
  if (ev.tile == tile_) Complete();
}

void CmdPrepareTileToRemove::OnTileOnFieldStateChanged(const EvTileOnFieldStateChanged& ev) {
  if (ev.tile == tile_ && !ev.isOnField) Complete();
}

void CmdPrepareTileToRemove::StopWaiting() {
  // A nonzero listener id doubles as the sign that the subscriptions exist, so calling this
  // without waiting, or twice, does nothing.
  if (destroyedListener_ == 0) return;
  EventManager::Unsubscribe<&CmdPrepareTileToRemove::OnTileReadyToRemove>(this);
  EventManager::Unsubscribe<&CmdPrepareTileToRemove::OnTileOnFieldStateChanged>(this);
  // Goes through the weak reference, because the tile may be gone by now.
  if (Tile* tile = tileRef_.Get()) tile->OnDestroyed.Remove(destroyedListener_);
  destroyedListener_ = 0;
}

TileClickHandler::TileClickHandler() = default;
TileClickHandler::~TileClickHandler() = default;

void TileClickHandler::OnDestroy() { executor_.Dispose(); }

void TileClickHandler::SubscribeToEvents(Field& f) {
  FieldEventHandler<EvTileClick>::SubscribeToEvents(f);
  EventManager::Subscribe<&TileClickHandler::OnModeChanged>(this);
}

void TileClickHandler::UnsubscribeFromEvents() {
  FieldEventHandler<EvTileClick>::UnsubscribeFromEvents();
  EventManager::Unsubscribe<&TileClickHandler::OnModeChanged>(this);
  // A pair still waiting belongs to a field that is going away.
  RetireScope scope;
  executor_.ClearCommands();
}

void TileClickHandler::OnEvent(const EvTileClick& ev) {
  if (!ev.tile) return;
  // With input locked or the gavel active, a tap does not even shake the tile.
  if (IsModeOn(Mode::PlayerInputLocked)) return;
  if (IsModeOn(Mode::GavelActive)) return;
  Tile& tile = *ev.tile;
  if (!tile.Blocked() && !tile.Locked) {
    ToggleTile(tile);
    return;
  }
  Feedback(tile);
}

void TileClickHandler::Feedback(Tile& tile) {
  tile.Shake();
  const FieldGrid* grid = field ? field->Grid() : nullptr;
  if (!grid) return;
  if (tile.tileType == TileType::Locked) {
    for (Tile* t : grid->GetTilesAroundFlatDirections(tile.CellCoord)) t->ShakeNeighbor();
  } else {
    // Side neighbours shake only when both sides are occupied; with one side open they are not
    // what holds the tile.
    const NearTiles left = grid->GetLeftTiles(tile);
    const NearTiles right = grid->GetRightTiles(tile);
    if (!left.empty() && !right.empty()) {
      for (Tile* t : left) t->ShakeNeighbor();
      for (Tile* t : right) t->ShakeNeighbor();
    }
  }
  for (Tile* t : grid->GetForwardTiles(tile)) t->ShakeNeighbor();
}

void TileClickHandler::ToggleTile(Tile& tile) {
  // A tile with an effect already scheduled can be neither selected nor paired.
  if (tile.IsEffectScheduled()) return;
  Tile* active = ActiveTile();
  // A remembered tile that has lost its selection elsewhere is ignored, and the tap starts a new
  // selection.
  if (active && active->Selected()) {
    if (active == &tile) {
      SelectTile(nullptr);
    } else if (active->TypeId() == tile.TypeId()) {
      TakeAway(*active, tile);
      // Only forgets the tile, without deselecting it as SelectTile(nullptr) would; the next tap
      // starts a new pair.
      activeTile_.Reset();
    } else {
      SelectTile(&tile);
    }
    return;
  }
  SelectTile(&tile);
}

void TileClickHandler::SelectTile(Tile* tileOrNull) {
  if (Tile* active = ActiveTile()) active->SetSelected(false);
  activeTile_ = tileOrNull;
  if (tileOrNull) tileOrNull->SetSelected(true);
}

void TileClickHandler::TakeAway(Tile& first, Tile& second) {
  // The tile with the smaller x goes first: taps at x 7 and then 3 give the pair (3, 7). With
  // equal x the tap order stays.
  const TilePair pair = second.CellCoord.x < first.CellCoord.x ? TilePair(&second, &first)
                                                               : TilePair(&first, &second);
  MatchTiles(pair, MatchReason::None);
}

void TileClickHandler::MatchTiles(const TilePair& pair, MatchReason reason) {
  // Only a tapped pair waits for its tiles to get ready; other reasons queue just the match.
  if (reason == MatchReason::None) {
    auto prepare = std::make_unique<CmdParallel>();
    prepare->Add<CmdPrepareTileToRemove>(*pair.Item1());
    prepare->Add<CmdPrepareTileToRemove>(*pair.Item2());
    executor_.AddCommand(std::move(prepare));
  }
  executor_.AddCommand(std::make_unique<CmdBroadcastMatch>(pair));
}

void TileClickHandler::OnModeChanged(const EvModeChanged& ev) {
  // Drops the selection when the gavel starts, as taps no longer reach ToggleTile then.
  if (ev.mode == Mode::GavelActive && ev.enabled) SelectTile(nullptr);
}

void TileTapInput::OnEnable() { EventManager::Subscribe<&TileTapInput::OnFieldActivationStarted>(this); }

void TileTapInput::OnDisable() {
  EventManager::Unsubscribe<&TileTapInput::OnFieldActivationStarted>(this);
}

void TileTapInput::OnFieldActivationStarted(const EvFieldActivationStarted& ev) {
  // Fast runs have nobody tapping.
  if (!ev.field || SkipChoreographies()) return;
  for (Tile* tile : ev.field->tiles) {
    // Skipping tiles that already have a target keeps a repeated activation from adding a second
    // collider.
    if (!tile->TransformOrNull() || tile->GetComponent<TileTapTarget>()) continue;
    platform::GameObject& object = tile->GetGameObject();
    // Extents are half sizes, hence the doubling: extents of 0.4 by 0.5 give an area of 0.8 by 1.
    auto* area = object.AddComponent<platform::BoxCollider2D>();
    // The face: the tile's box in its own space.
    area->size = {tile->localBounds.extents.x * 2.f, tile->localBounds.extents.y * 2.f};
    area->offset = {tile->localBounds.center.x, tile->localBounds.center.y};
    object.AddComponent<TileTapTarget>();
  }
}

void TileTapTarget::OnPointerClick(platform::PointerEventData&) {
  RetireScope scope;
  if (Tile* tile = GetComponent<Tile>()) tile->OnPointerClick();
}

}  // namespace tc
