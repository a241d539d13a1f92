/*
 * Keeps the combo multiplier and its countdown. Field activation puts the multiplier at the floor,
 * a match raises it one step up to the cap, and a timer's expiry lowers it, all through
 * SetMultiplier, which starts the next countdown and broadcasts the new state. An expiry that
 * leaves the multiplier above the floor starts another timer, so decay runs as a chain until it
 * reaches the floor, a match restarts it or the level completes.
 */
#include "gameplay/level/ComboController.h"

#include <algorithm>

#include "runtime/CommandReaper.h"
#include "runtime/LogUtils.h"
#include "runtime/MathUtils.h"
#include "runtime/TimerInfo.h"

namespace tc {

void ComboController::Serialize(platform::Archive& a) {
  a.Field("comboDuration", comboDuration)
      .Field("sounds", sounds)
      .Field("resetMultiplierToOneOnTimerComplete", resetMultiplierToOneOnTimerComplete);
}

void ComboController::OnEnable() {
  EventManager::Subscribe<&ComboController::OnFieldActivationStarted>(this);
  EventManager::Subscribe<&ComboController::OnSetMinCombo>(this);
  EventManager::Subscribe<&ComboController::OnSyncComboState>(this);
  EventManager::Subscribe<&ComboController::OnCompleteLevel>(this);
}

void ComboController::OnDisable() {
  EventManager::Unsubscribe<&ComboController::OnFieldActivationStarted>(this);
  EventManager::Unsubscribe<&ComboController::OnSetMinCombo>(this);
  EventManager::Unsubscribe<&ComboController::OnSyncComboState>(this);
  EventManager::Unsubscribe<&ComboController::OnCompleteLevel>(this);
  Reset();
}

void ComboController::OnFieldActivationStarted(const EvFieldActivationStarted&) {
  // The floor goes back first because Reset takes the multiplier from it; a floor set before this
  // event does not carry into the new field.
  minCombo_ = 1;
  Reset();
}

void ComboController::OnSetMinCombo(const EvSetMinCombo& ev) {
  // The floor comes from the remote configuration; outside 1..MAX_COMBO it would index the
  // duration and sound lists out of range.
  const int32_t floor = MathUtils::Clamp(ev.minCombo, 1, MAX_COMBO);
  if (floor != ev.minCombo) {
    LogUtils::LogErrorFormat("ComboController.OnSetMinCombo: floor {0} clamped to {1}",
                             ev.minCombo, floor);
  }
  const int32_t old = multiplier_;
  minCombo_ = floor;
  // A multiplier above the new floor keeps its value and its timer: at 4, a floor of 3 changes
  // only where decay will stop.
  if (floor < old) return;
  SetMultiplier(floor, false, false);
  DisposeTimer();
}

void ComboController::OnSyncComboState(SyncComboState& request) {
  request.muiltplier = multiplier_;
  request.progress = progress_;
}

void ComboController::OnCompleteLevel(const EvCompleteLevel&) { DisposeTimer(); }

void ComboController::OnMatchHappens(bool tileBonus) { PromoteCombo(tileBonus); }

void ComboController::Reset() {
  SetMultiplier(minCombo_, true, false);
  DisposeTimer();
}

void ComboController::SetMultiplier(int32_t value, bool reset, bool tileBonus) {
  const int32_t old = multiplier_;
  multiplier_ = value;
  progress_ = 1.f;
  // At the floor there is nothing left to lose, so no timer starts. A tile bonus does not restart
  // the countdown either; one already running goes on.
  if (minCombo_ < value && !tileBonus) StartTimer();
  EventManager::Broadcast(EvComboChanged{value, !reset && value != old, old < value,
                                         value == MAX_COMBO});
  EventManager::Broadcast(EvComboProgressChanged{progress_});
}

void ComboController::PromoteCombo(bool tileBonus) {
  SetMultiplier(std::min(multiplier_ + 1, MAX_COMBO), false, tileBonus);
  const int32_t sound = multiplier_ - 2;
  if (sound >= 0 && sound < static_cast<int32_t>(sounds.size())) {
    sounds[static_cast<size_t>(sound)].Play();
  }
  EventManager::Broadcast(EvComboIncreased{});
}

void ComboController::StartTimer() {
  DisposeTimer();
  // With the default list, 5 lasts 3 seconds, then 4 lasts 4, 3 lasts 5 and 2 lasts 6: 18 seconds
  // from the top to a floor of 1 without a match.
  const int32_t slot = multiplier_ - 2;
  const int64_t seconds = slot >= 0 && slot < static_cast<int32_t>(comboDuration.size())
                              ? comboDuration[static_cast<size_t>(slot)]
                              : 0;
  const int64_t duration = seconds * 1000;
  if (duration == 0) {
    LogUtils::LogError("Reduce period is zero for multiplier " + std::to_string(multiplier_));
    return;
  }
  timerOrNull_.emplace(
      TimerType::GameGraphic, duration,
      [this] {
        // DecreaseMultiplier destroys the timer that is running this callback and may put a new
        // one in its place, so the scope opens before it.
        RetireScope scope;
        DecreaseMultiplier();
      },
      [this](TimerInfo& info) {
        progress_ = info.InverseProgress();
        EventManager::Broadcast(EvComboProgressChanged{progress_});
      });
}

void ComboController::DecreaseMultiplier() {
  DisposeTimer();
  const int32_t target =
      resetMultiplierToOneOnTimerComplete ? minCombo_ : std::max(minCombo_, multiplier_ - 1);
  SetMultiplier(target, false, false);
}

}  // namespace tc
