#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/field/TimeStopHelper.h"

namespace tc {

class Level;

// Lightning strikes a free tile and then its partner, even a blocked or covered one, pair
// after pair. Three runs use it: the power-up (a budget of pairs, the clock stopped, the
// button in cooldown), the field checker's automatic lightning (the same, free of charge) and
// the end-of-level tile bonus (every pair left, no budget, no stop).
class LightningHandler : public FieldEventHandler<SyncLightning> {
 public:
  void SubscribeToEvents(Field& field) override;
  void UnsubscribeFromEvents() override;
  void OnEvent(SyncLightning& request) override;

  TimeStopHelper timeStopHelper;
  // The level has started to complete: power-up runs stop at their next pair.
  bool levelCompleted = false;
  // Tiles of the current power-up run and those still to strike.
  int32_t tilesCount = 0;
  int32_t activeCounter = 0;

 private:
  bool LightningPairRecursive(MatchReason reason, bool firstPair);
  std::optional<TilePair> SelectCurrentMatchingPair(MatchReason reason) const;
  void LightningPair(MatchReason reason, const TilePair& pair, std::function<void()> then);
  void LightningTile(MatchReason reason, Tile& tile, std::function<void()> then);
  void CompleteLightning(MatchReason reason);
  void SendProgress(float left) const;

  void OnStartLevelCompletion(const EvStartLevelCompletion& ev);
  void OnSyncPowerUpCooldown(SyncPowerUpCooldown& request);
  void OnPowerUpAd(EvPowerUpAd& request);

  // Power-up chains still striking.
  int32_t powerUpRuns_ = 0;
};

}  // namespace tc
