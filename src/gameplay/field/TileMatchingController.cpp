/*
 * Runs each match from the event that names a pair to the destruction of both tiles, and
 * separately removes single tiles once they are uncovered. A match takes two choreography counts,
 * lifts both tiles off the level, and queues on one executor the flight, the landing step and the
 * mark that frees its record. Records move between a running and an idle list, which lets
 * executors be reused. The counts go back one per tile, at once when choreographies are skipped
 * and otherwise when a tile has finished disappearing.
 */
#include "gameplay/field/TileMatchingController.h"

#include <algorithm>

#include "runtime/Choreography.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/Tile.h"
#include "runtime/CmdIF.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdMoveTile.h"
#include "runtime/CmdParallel.h"
#include "runtime/CmdWaitEvent.h"
#include "runtime/Ticks.h"

namespace tc {

using platform::Vector3;

void TileMatchingController::Serialize(platform::Archive& a) {
  a.Field("slotShift", slotShift)
      .Field("slotScale", slotScale)
      .Field("matchSlots", matchSlots)
      .Field("moveToMatchOffsets", moveToMatchOffsets)
      .Field("moveToMatchParameters", moveToMatchParameters)
      .Field("soundTileMatching", soundTileMatching)
      .Field("soundRabbitTileMatching", soundRabbitTileMatching);
}

void TileMatchingController::OnEvent(const EvMatchTiles& ev) {
  Tile* first = ev.tiles.Item1();
  Tile* second = ev.tiles.Item2();
  // Leaves before any count is taken, so an incomplete pair cannot hold the choreography lock.
  if (!first || !second) return;
  ReapFinished();
  FieldChoreographyPlayingOn();
  FieldChoreographyPlayingOn();
  const bool skip = SkipChoreographies();

  if (idle_.empty()) {
    // A std::list keeps its nodes in place while others are added or spliced, which the reference
    // captured by the last action below depends on.
    matches_.emplace_back().executor = std::make_unique<Executor>("TileMatchingController");
  } else {
    matches_.splice(matches_.end(), idle_, idle_.begin());
  }
  Match& match = matches_.back();
  match.done = false;
  auto group = std::make_unique<CmdParallel>();
  MoveTileToSlots(*group, *first, 0, skip);
  MoveTileToSlots(*group, *second, 1, skip);
  // Skipped, the match still ends on the next fixed step, as the flight would have later.
  if (SkipChoreographies()) group->Add<CmdWaitEvent<EvFixedUpdate>>();

  Executor& executor = *match.executor;
  executor.AddCommand(std::move(group));
  executor.AddCommand(std::make_unique<CmdInvokeAction<TilePair>>(
      [this](TilePair pair) { OnTilesMovedToSlots(pair); }, ev.tiles));
  // Set only after OnTilesMovedToSlots has returned. A match started by a listener of
  // EvTilesMatched therefore still sees this one as running and takes another executor.
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([&match] { match.done = true; }));
  executor.AddCommand(std::make_unique<CmdDisposeExecutor>());
}

void TileMatchingController::MoveTileToSlots(CmdParallel& group, Tile& tile, int slotIndex,
                                             bool skipChoreographies) {
  if (tile.IsOnField && field && field->level) field->level->UnregisterTile(tile);
  tile.StartMatching();
  tile.SetSelected(false);
  if (platform::Transform* transform = tile.TransformOrNull()) transform->SetParent(nullptr, true);
  if (skipChoreographies) return;

  tile.MoveToLayer(tile.Settings().layerOverhudName);
  const size_t index = static_cast<size_t>(slotIndex);
  const ScreenArea slot = index < matchSlots.size() ? matchSlots[index] : ScreenArea{};
  const AxisBox& box = tile.localBounds;
  const float boxWidth = box.extents.x * 2.f;
  const float boxHeight = box.extents.y * 2.f;
  // The larger ratio wins, so the tile reaches its share of the slot on both axes and may pass it
  // on one. With a slot of 1.2 by 1.8, slotScale 0.8 and a box of 1 by 1.2, the ratios are 0.96
  // and 1.2, so k is 1.2. A flat box side counts as 0 instead of dividing by zero.
  const float k = std::max(boxWidth > 0.f ? slot.size.x * slotScale / boxWidth : 0.f,
                           boxHeight > 0.f ? slot.size.y * slotScale / boxHeight : 0.f);
  // Takes the scaled box centre back out, so that the box and not the tile's origin lands at
  // slot.center + slotShift * k.
  const Vector3 destination = slot.center - (box.center - slotShift) * k;
  const Vector3 bend =
      index < moveToMatchOffsets.size() ? moveToMatchOffsets[index] : Vector3{};
  group.Add<CmdMoveTile>(tile, skipChoreographies, destination + bend, destination,
                         Vector3{k, k, k}, moveToMatchParameters);
}

void TileMatchingController::OnTilesMovedToSlots(const TilePair& pair) {
  Tile* first = pair.Item1();
  Tile* second = pair.Item2();
  Tile* const both[2] = {first, second};
  SyncContainsPuzzleTiles puzzle(both);
  // Puzzle tiles are asked about first, so a puzzle pair never reaches the rabbit test. The
  // ordinary sound goes along as the default, and a null answer plays nothing.
  if (EventManager::SyncBroadcast(puzzle).contains) {
    SyncPuzzleSoundForMatching sound(&soundTileMatching);
    if (const AudioEvent* answer = EventManager::SyncBroadcast(sound).sound) answer->Play();
  } else if (first->tileType == TileType::Rabbit || second->tileType == TileType::Rabbit) {
    soundRabbitTileMatching.Play();
  } else {
    soundTileMatching.Play();
  }

  // Goes out before either tile is destroyed, so listeners can still read both.
  EventManager::Broadcast(EvTilesMatched{pair, MatchReason::None});

  // Asked again here, since the setting may have changed during the flight. Both branches give
  // back the two counts taken in OnEvent.
  if (SkipChoreographies()) {
    first->DestroyObject();
    second->DestroyObject();
    FieldChoreographyPlayingOff();
    FieldChoreographyPlayingOff();
    return;
  }
  first->DisappearAndDestroy([] { FieldChoreographyPlayingOff(); });
  second->DisappearAndDestroy([] { FieldChoreographyPlayingOff(); });
}

size_t TileMatchingController::RunningMatches() const {
  return static_cast<size_t>(
      std::count_if(matches_.begin(), matches_.end(), [](const Match& m) { return !m.done; }));
}

void TileMatchingController::ReapFinished() {
  for (auto it = matches_.begin(); it != matches_.end();) {
    // Fetched before the splice, because afterwards the iterator walks idle_ instead of matches_.
    const auto next = std::next(it);
    if (it->done) idle_.splice(idle_.end(), matches_, it);
    it = next;
  }
}

void TileMatchingController::OnDestroy() {
  UnsubscribeFromEvents();
  // The queued actions hold this controller and their own Match, so they are dropped before the
  // records are freed.
  for (Match& m : matches_) m.executor->ClearCommands();
  matches_.clear();
  idle_.clear();
}

TileRemover* TileRemover::Attach(Tile& tile, Level& level) {
  if (!tile.TransformOrNull()) return nullptr;
  auto* remover = tile.GetGameObject().AddComponent<TileRemover>();
  if (remover) remover->Init(tile, level);
  return remover;
}

void TileRemover::Init(Tile& t, Level& l) {
  tile = &t;
  level = &l;
  // Lets OnDestroy find out whether the tile still exists before it touches the tile's listener
  // list.
  tileLife_ = t.Life();
  listener_ = t.OnTopOverlappedStatusChanged.Add(
      [this](bool topOverlapped) { OnTileTopOverlappedChanged(topOverlapped); });
}

void TileRemover::OnTileTopOverlappedChanged(bool topOverlapped) {
  // The signal also fires when a tile becomes covered; only the uncovered state starts the
  // removal.
  if (topOverlapped || !tile || !level) return;
  Tile& removed = *tile;
  FieldChoreographyPlayingOn();
  if (removed.IsOnField) level->UnregisterTile(removed);
  removed.StartMatching();
  removed.DisappearAndDestroyByGavel([] { FieldChoreographyPlayingOff(); });
}

void TileRemover::OnDestroy() {
  if (tile && tileLife_.Alive()) tile->OnTopOverlappedStatusChanged.Remove(listener_);
  tile = nullptr;
}

}  // namespace tc
