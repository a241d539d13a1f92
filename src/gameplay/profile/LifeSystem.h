#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ConsumableHelper.h"
#include "runtime/Timer.h"

namespace tc {

struct EvLevelStarted;
struct EvCompleteLevel;

// Lives: one comes back per period up to the cap, also while the game is closed (the saved end
// of the running timer is turned back into lives at start-up); a lost level costs one; bought
// unlimited minutes run as one timer. Runs on the real-time clock only.
class LifeSystem {
 public:
  static constexpr int32_t kDefaultLifeGenerationPeriodInSeconds = 300;

  explicit LifeSystem(const GameConfig& gameConfig);
  ~LifeSystem();
  LifeSystem(const LifeSystem&) = delete;
  LifeSystem& operator=(const LifeSystem&) = delete;

  void Dispose();

  int32_t CurrentLivesCount() const { return currentLivesCount_; }
  int32_t OneLifeMaxUp() const { return oneLifeMaxUp_; }
  bool UnlimitedLives() const { return unlimitedLives_; }
  bool IsInLevel() const { return isInLevel_; }
  bool HasTimer() const { return timerOrNull_.has_value(); }
  int64_t TimeLeft() const { return timerOrNull_ ? timerOrNull_->EstimatedTime() : 0; }
  int32_t Cap() const { return gameConfig_.maxLivesCount + oneLifeMaxUp_; }
  int64_t PeriodMs() const { return periodMs_; }

 private:
  template <auto Method>
  void Listen();

  void SetCurrentLivesCount(int32_t value);
  void SetOneLifeMaxUp(int32_t value);
  void SetIsInLevel(bool value);

  void ValidateLifesForTime();
  void ValidateTimer(int64_t t);
  void DisposeTimer() { timerOrNull_.reset(); }
  void StartUnlimitedLives(int32_t minutes);
  static int64_t Now();

  void OnConsumableChanged(const EvConsumableChanged& e);
  void OnLevelStarted(const EvLevelStarted& e);
  void OnCompleteLevel(const EvCompleteLevel& e);
  void OnResetUnlimitedLives(const EvResetUnlimitedLives& e);
  void OnUpdateLives(const EvUpdateLives& e);
  void OnSyncUnlimitedLives(SyncUnlimitedLives& r);
  void OnSyncLifeTimer(SyncLifeTimer& r);
  void OnSyncLivesToRefill(SyncLivesToRefill& r);
  void OnSyncRefillLifesTime(SyncRefillLifesTime& r);

  GameConfig gameConfig_;
  int64_t periodMs_ = kDefaultLifeGenerationPeriodInSeconds * 1000LL;
  int32_t oneLifeMaxUp_ = 0;
  ConsumableHelper consumableHelper_{false, true};
  int32_t currentLivesCount_ = 0;
  std::optional<Timer> timerOrNull_;
  bool unlimitedLives_ = false;
  bool isInLevel_ = false;
  int32_t localDeltaLifeAdded_ = 0;
  std::vector<std::function<void()>> unsubscribe_;
};

}  // namespace tc
