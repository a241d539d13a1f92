/*
 * Pauses the game timer by event for as long as timerOrNull holds a timer. Start and Complete keep
 * the subscription and the pause in step with it, so each pause gets one matching resume.
 */
#include "gameplay/field/TimeStopHelper.h"

#include "runtime/GlobalTimer.h"
#include "runtime/TimerInfo.h"

namespace tc {

void TimeStopHelper::Start(int seconds, std::function<void()> onComplete,
                           std::function<void(TimerInfo&)> onUpdate) {
  // A restart swaps only the timer: pausing again here would leave one pause without its resume.
  if (timerOrNull) {
    timerOrNull->Dispose();
    timerOrNull.reset();
  } else {
    EventManager::Subscribe<&TimeStopHelper::OnStartLevelCompletion>(this);
    EventManager::Broadcast(EvToggleGameTimer{false, false});
  }
  timerOrNull.emplace(
      TimerType::GameChoreographyGraphic, static_cast<int64_t>(seconds) * 1000,
      [this, onComplete = std::move(onComplete)] {
        // Complete frees this callable: keep what it runs.
        const std::function<void()> then = onComplete;
        // The stop ends first, so the callback finds the clock released and may start a new stop.
        Complete();
        if (then) then();
      },
      [onUpdate = std::move(onUpdate)](TimerInfo& info) {
        if (onUpdate) onUpdate(info);
      });
}

void TimeStopHelper::Complete() {
  // Makes repeated calls harmless, such as the destructor's after a finished stop.
  if (!timerOrNull) return;
  EventManager::Unsubscribe<&TimeStopHelper::OnStartLevelCompletion>(this);
  timerOrNull->Dispose();
  timerOrNull.reset();
  EventManager::Broadcast(EvToggleGameTimer{true, false});
}

// Level completion cuts the stop short, so its completion callback does not run.
void TimeStopHelper::OnStartLevelCompletion(const EvStartLevelCompletion&) { Complete(); }

}  // namespace tc
