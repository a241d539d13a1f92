/*
 * Runs chains of lightning strikes that remove tiles pair by pair until no pair can be chosen. A
 * request starts a chain; each step picks a pair, strikes one tile, deals with its partner and
 * then calls a continuation that picks the next pair. Power-up chains also share one budget of
 * tiles, which drives the cooldown progress and stops them when it is spent or the level begins to
 * complete. A strike lasts one timer interval, or ends at once when choreographies are skipped, so
 * a whole chain may run inside the first call.
 */
#include "gameplay/field/LightningHandler.h"

#include <algorithm>

#include "runtime/Choreography.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/PowerUpLink.h"
#include "gameplay/field/PowerUpTimers.h"
#include "gameplay/field/PowerUpVideoCounters.h"
#include "gameplay/field/Tile.h"
#include "gameplay/field/TileMatchingController.h"

namespace tc {

void LightningHandler::SubscribeToEvents(Field& f) {
  FieldEventHandler::SubscribeToEvents(f);
  levelCompleted = false;
  activeCounter = 0;
  // A strike cut short by the end of its level never reaches the next selection, so its run is not
  // counted down; this clears such leftovers.
  powerUpRuns_ = 0;
  EventManager::Subscribe<&LightningHandler::OnStartLevelCompletion>(this);
  EventManager::Subscribe<&LightningHandler::OnSyncPowerUpCooldown>(this);
  EventManager::Subscribe<&LightningHandler::OnPowerUpAd>(this);
}

void LightningHandler::UnsubscribeFromEvents() {
  FieldEventHandler::UnsubscribeFromEvents();
  // Makes a power-up chain still waiting on a timer find no further pair.
  levelCompleted = true;
  EventManager::Unsubscribe<&LightningHandler::OnStartLevelCompletion>(this);
  EventManager::Unsubscribe<&LightningHandler::OnSyncPowerUpCooldown>(this);
  EventManager::Unsubscribe<&LightningHandler::OnPowerUpAd>(this);
  timeStopHelper.Complete();
}

void LightningHandler::OnEvent(SyncLightning& request) {
  if (request.reason == MatchReason::Lightning) {
    EventManager::Broadcast(EvPowerUpCooldownStart{Consumables::Lightning});
    const PowerUpsGameConfig config = PowerUpLink::Config();
    // Counted in tiles: 3 pairs give 6. A request during a running chain refills the budget, and
    // both chains then draw on it.
    tilesCount = activeCounter = 2 * config.lightningPairsCount;
    timeStopHelper.Start(config.lightningTimeStopDuration);
  }
  request.executed = LightningPairRecursive(request.reason, true);
}

bool LightningHandler::LightningPairRecursive(MatchReason reason, bool firstPair) {
  const auto pair = SelectCurrentMatchingPair(reason);
  if (!pair) {
    // Only a run that an earlier pair counted up is counted down. A request that finds no pair at
    // all still goes through completion, which closes the cooldown it opened.
    if (reason == MatchReason::Lightning && !firstPair) --powerUpRuns_;
    CompleteLightning(reason);
    return false;
  }
  // Counted before the strike: with choreographies skipped, nested calls can finish the run and
  // count it down before LightningPair returns.
  if (reason == MatchReason::Lightning && firstPair) ++powerUpRuns_;
  LightningPair(reason, *pair, [this, reason, life = Life()] {
    if (life.Alive()) LightningPairRecursive(reason, false);
  });
  return true;
}

std::optional<TilePair> LightningHandler::SelectCurrentMatchingPair(MatchReason reason) const {
  if (!field) return std::nullopt;
  // Budget and level end bind the power-up alone; other reasons go on until the field offers no
  // pair.
  if (reason == MatchReason::Lightning && (activeCounter <= 0 || levelCompleted))
    return std::nullopt;
  const std::vector<Tile*> available = Shuffled(field->GetAvailableTiles());
  const std::vector<Tile*> visibleBlocked = Shuffled(field->GetVisibleBlockedTiles());
  // Blocked partners in sight are tried first, covered ones only when those give no pair.
  if (auto pair = field->SelectCurrentMatchingPair(available, &visibleBlocked)) return pair;
  const std::vector<Tile*> availableAgain = Shuffled(field->GetAvailableTiles());
  const std::vector<Tile*> covered = Shuffled(field->GetInvisibleBlockedTiles());
  return field->SelectCurrentMatchingPair(availableAgain, &covered);
}

void LightningHandler::LightningPair(MatchReason reason, const TilePair& pair,
                                     std::function<void()> then) {
  Tile& first = *pair.Item1();
  Tile& second = *pair.Item2();
  FieldChoreographyPlayingOn();
  first.ScheduledForRemoving = true;
  second.ScheduledForRemoving = true;
  if (const auto& mark = second.Settings().lightningTileOption) second.Init(mark, second.tileSet);

  Level* level = field ? field->level : nullptr;
  LightningTile(reason, first,
                [this, reason, &first, &second, level, firstLife = first.Life(),
                 secondLife = second.Life(), levelLife = level ? level->Life() : LifeToken(),
                 then = std::move(then)] {
    // The level ended under the strike: its tiles are gone and nothing is left to do.
    if (!firstLife.Alive() || !secondLife.Alive() || !levelLife.Alive()) return;
    // Held until this step has handed on: when the strikes end at once (skipping), the field
    // must not seem to rest between one tile and the next, or between pairs of the run.
    FieldChoreographyPlayingOn();
    // Sent before the first tile is destroyed and before the second is struck, so listeners get
    // both tiles alive.
    EventManager::Broadcast(EvTilesMatched{TilePair(&first, &second), reason});
    first.DisappearAndDestroy([] { FieldChoreographyPlayingOff(); });
    // A second tile with others in front gets no strike of its own: it goes to TileRemover, its
    // share of the budget is taken here instead of in LightningTile, and the next pair follows at
    // once.
    if (level->fieldGrid && !level->fieldGrid->GetForwardTiles(second).empty()) {
      if (reason == MatchReason::Lightning) {
        --activeCounter;
        SendProgress(static_cast<float>(activeCounter));
      }
      TileRemover::Attach(second, *level);
      if (then) then();
    } else {
      FieldChoreographyPlayingOn();
      LightningTile(reason, second, [&second, secondLife, then] {
        if (!secondLife.Alive()) return;
        FieldChoreographyPlayingOn();
        second.DisappearAndDestroy([] { FieldChoreographyPlayingOff(); });
        if (then) then();
        FieldChoreographyPlayingOff();
      });
    }
    FieldChoreographyPlayingOff();
  });
}

void LightningHandler::LightningTile(MatchReason reason, Tile& tile, std::function<void()> then) {
  if (reason == MatchReason::Lightning) {
    --activeCounter;
    SendProgress(static_cast<float>(activeCounter));
  }
  Level* level = field ? field->level : nullptr;
  if (level && tile.IsOnField) level->UnregisterTile(tile);
  tile.StartMatching();
  if (SkipChoreographies() || !level) {
    tile.Disappear();
    if (then) then();
    return;
  }
  tile.LightningEffect();
  const int32_t interval = field->fieldSettings ? field->fieldSettings->lightningInterval : 200;
  std::function<void(TimerInfo&)> onUpdate;
  if (reason == MatchReason::Lightning) {
    // Lets the progress glide between whole tiles: with 5 of 6 left, a Progress of 0.5 sends 4.5 /
    // 6 = 0.75.
    onUpdate = [this, life = Life()](TimerInfo& info) {
      if (life.Alive()) SendProgress(static_cast<float>(activeCounter) - info.Progress());
    };
  }
  StartLevelTimer(*level, TimerType::GameChoreographyGraphic, interval, std::move(then),
                  std::move(onUpdate));
}

void LightningHandler::SendProgress(float left) const {
  // The last tile's interval would count below zero.
  const float progress = tilesCount > 0 ? std::clamp(left / static_cast<float>(tilesCount), 0.f, 1.f) : 0.f;
  EventManager::Broadcast(EvPowerUpCooldownProgress{Consumables::Lightning, progress});
}

void LightningHandler::CompleteLightning(MatchReason reason) {
  EventManager::Broadcast(EvLightningComplete{reason});
  if (reason == MatchReason::Lightning)
    EventManager::Broadcast(EvPowerUpCooldownComplete{Consumables::Lightning});
  // Reached for every reason, including runs that never started a time stop, so Complete must
  // tolerate having nothing to end.
  timeStopHelper.Complete();
}

void LightningHandler::OnStartLevelCompletion(const EvStartLevelCompletion&) {
  levelCompleted = true;
}

// Answers in whole tiles, 4 of 6 giving about 0.67, while the broadcasts glide within a strike.
// During the last strike the counter is already 0, so the answer is no cooldown although the
// completion event is still to come.
void LightningHandler::OnSyncPowerUpCooldown(SyncPowerUpCooldown& request) {
  if (request.powerUpType != Consumables::Lightning) return;
  // A run that found no pair left before its budget was spent is over all the same.
  const bool cooling = powerUpRuns_ > 0 && activeCounter > 0;
  request.cooldown = cooling;
  request.progress =
      cooling && tilesCount > 0
          ? static_cast<float>(activeCounter) / static_cast<float>(tilesCount)
          : 0.f;
}

void LightningHandler::OnPowerUpAd(EvPowerUpAd& request) {
  PowerUpVideoCounters::For(Consumables::Lightning).Answer(request);
}

}  // namespace tc
