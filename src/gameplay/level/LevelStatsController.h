#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Component.h"
#include "runtime/Timer.h"

namespace tc {

// The advanced statistics of the level being played: the average multiplier of the player's
// matches, leaving out the last pairs of the field, and the special tiles matched with the
// time of each match.
class LevelStatsController : public platform::Component {
 public:
  // Matches made while fewer pairs than this remain are left out of the average.
  int32_t ignoreLastPairsCountForCombo = 0;

  bool Active() const { return active_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLevelStarted(const EvLevelStarted& ev);
  void OnStartLevelCompleteon(const EvStartLevelCompletion& ev);
  void OnTilesMatchStatistics(const EvTilesMatchStatistics& ev);
  void OnSyncAdavancedLevelStats(SyncAdvancedLevelStats& request);

  std::vector<EvTileMatchStats> matchedSpecialTiles_;
  bool active_ = false;
  int64_t comboSum_ = 0;
  int32_t pairsMatchedForCombo_ = 0;
  std::optional<Timer> timerOrNull_;
};

}  // namespace tc
