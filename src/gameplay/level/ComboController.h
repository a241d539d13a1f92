#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gameplay/field/FieldEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Component.h"
#include "runtime/AudioEvent.h"
#include "runtime/Timer.h"

namespace tc {

// The combo multiplier that prices every matched pair: each match raises it by one up to
// MAX_COMBO; a decay timer on the game-graphics clock lowers it a step at a time when the
// player is slow, never below the floor (1, or what the combo booster set for this field).
class ComboController : public platform::Component {
 public:
  static constexpr int32_t MAX_COMBO = 5;

  // Seconds of decay while the multiplier is 2, 3, 4, 5.
  std::vector<int32_t> comboDuration{6, 5, 4, 3};
  // Promotion sounds, by new multiplier - 2.
  std::vector<AudioEvent> sounds;
  // An expiry drops straight to the floor instead of one step.
  bool resetMultiplierToOneOnTimerComplete = false;

  int32_t Multiplier() const { return multiplier_; }
  float Progress() const { return progress_; }
  int32_t MinCombo() const { return minCombo_; }
  bool TimerRunning() const { return timerOrNull_.has_value(); }

  // Called by the score controller for every scored pair, after pricing it.
  void OnMatchHappens(bool tileBonus);
  void Reset();

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnFieldActivationStarted(const EvFieldActivationStarted& ev);
  void OnSetMinCombo(const EvSetMinCombo& ev);
  void OnSyncComboState(SyncComboState& request);
  void OnCompleteLevel(const EvCompleteLevel& ev);

  void SetMultiplier(int32_t value, bool reset, bool tileBonus);
  void PromoteCombo(bool tileBonus);
  void StartTimer();
  void DecreaseMultiplier();
  void DisposeTimer() { timerOrNull_.reset(); }

  int32_t multiplier_ = 0;
  float progress_ = 0.f;
  int32_t minCombo_ = 1;
  std::optional<Timer> timerOrNull_;
};

}  // namespace tc
