#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gameplay/field/FieldEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"

namespace tc {

class ComboController;

// The score of the level being played: every matched pair at the combo multiplier, the
// end-of-level tile and time bonus, the stars reached and the way to the top star. Lives
// across levels; reset at every field activation. It also switches the combo on and off with
// game mode.
class ScoreController : public platform::Component {
 public:
  // The floating "+N" over a matched tile; its first text shows the points.
  platform::TemplateRef scoreEffectTemplate;

  int32_t Score() const { return score_; }
  int32_t TileBonus() const { return tileBonus_; }
  int32_t TimeBonus() const { return timeBonus_; }
  int32_t StarsCount() const { return starsCount_; }
  float Progress() const { return progress_; }
  // The thresholds of the level being played, first star first; none without a level.
  const std::optional<std::vector<int32_t>>& Scores() const { return scoresOrNull_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnActivateField(const EvActivateField& ev);
  void OnTilesMatched(const EvTilesMatched& ev);
  void OnAddScoreForTimeBonus(const EvAddScoreForTimeBonus& ev);
  void OnSyncScoreOnLevelCompleted(SyncScoreOnLevelCompleted& request);
  void OnSyncScoreState(SyncScoreState& request);
  void OnGameModeStatusChanged(const EvGameModeStatusChanged& ev);
  void OnSyncRequestProgressParams(SyncRequestProgressParams& request);

  void UpdateProgress();
  void ReportScoreUpdate();
  void PlayScoreEffect(const Tile& tile, int32_t pairScore);
  void AddPoints(int32_t& total, int64_t points);

  platform::WeakRef<ComboController> combo_;
  int32_t score_ = 0;
  int32_t tileBonus_ = 0;
  int32_t timeBonus_ = 0;
  int32_t starsCount_ = 0;
  float progress_ = 0.f;
  // A copy of the level's list: the level object goes before the views stop asking.
  std::optional<std::vector<int32_t>> scoresOrNull_;
};

}  // namespace tc
