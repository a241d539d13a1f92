/*
 * Gathers combo and special-tile figures during a level and hands them out on request. A level
 * start clears the sums and starts a timer, each match adds to them, and the start of completion
 * stops the gathering but keeps the figures, so they can still be asked for until the next level
 * begins.
 */
#include "gameplay/level/LevelStatsController.h"

#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/Tile.h"

namespace tc {

void LevelStatsController::Serialize(platform::Archive& a) {
  a.Field("ignoreLastPairsCountForCombo", ignoreLastPairsCountForCombo);
}

void LevelStatsController::OnEnable() {
  EventManager::Subscribe<&LevelStatsController::OnLevelStarted>(this);
  EventManager::Subscribe<&LevelStatsController::OnStartLevelCompleteon>(this);
  EventManager::Subscribe<&LevelStatsController::OnTilesMatchStatistics>(this);
  EventManager::Subscribe<&LevelStatsController::OnSyncAdavancedLevelStats>(this);
}

void LevelStatsController::OnDisable() {
  EventManager::Unsubscribe<&LevelStatsController::OnLevelStarted>(this);
  EventManager::Unsubscribe<&LevelStatsController::OnStartLevelCompleteon>(this);
  EventManager::Unsubscribe<&LevelStatsController::OnTilesMatchStatistics>(this);
  EventManager::Unsubscribe<&LevelStatsController::OnSyncAdavancedLevelStats>(this);
  // `active_` is left as it was; without a timer, matches are ignored until the next level start.
  timerOrNull_.reset();
}

void LevelStatsController::OnLevelStarted(const EvLevelStarted&) {
  active_ = true;
  comboSum_ = 0;
  pairsMatchedForCombo_ = 0;
  matchedSpecialTiles_.clear();
  timerOrNull_.reset();
  timerOrNull_.emplace(TimerType::GameLogic, nullptr);
}

void LevelStatsController::OnStartLevelCompleteon(const EvStartLevelCompletion&) {
  active_ = false;
  timerOrNull_.reset();
}

void LevelStatsController::OnTilesMatchStatistics(const EvTilesMatchStatistics& ev) {
  if (!active_ || !timerOrNull_) return;
  SyncTilesCount count;
  EventManager::SyncBroadcast(count);
  // Whole pairs are compared: with a limit of 3, 7 tiles make 3 pairs and count, 5 make 2 and do
  // not.
  if (count.tilesCount / 2 >= ignoreLastPairsCountForCombo) {
    comboSum_ += ev.combo;
    ++pairsMatchedForCombo_;
  }
  const int64_t elapsed = timerOrNull_->ElapsedTime();
  // A missing tile counts as None. The comparisons below rest on the order of the TileType values.
  const TileType first = ev.tiles.Item1() ? ev.tiles.Item1()->tileType : TileType::None;
  const TileType second = ev.tiles.Item2() ? ev.tiles.Item2()->tileType : TileType::None;
  if (first > TileType::Basic) matchedSpecialTiles_.push_back({first, elapsed});
  // Two special tiles of one type give one entry, two different types give two with the same time.
  if (second > TileType::Basic && second != first) {
    matchedSpecialTiles_.push_back({second, elapsed});
  }
}

void LevelStatsController::OnSyncAdavancedLevelStats(SyncAdvancedLevelStats& request) {
  // Combos 1, 2 and 3 average 2; with no counted match the answer is 0 instead of a division by
  // zero.
  request.avgCombo = pairsMatchedForCombo_ > 0
                         ? static_cast<float>(comboSum_) / static_cast<float>(pairsMatchedForCombo_)
                         : 0.f;
  request.matchedSpecialTiles = matchedSpecialTiles_;
}

}  // namespace tc
