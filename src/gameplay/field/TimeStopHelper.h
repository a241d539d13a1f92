#pragma once

#include <functional>
#include <optional>

#include "gameplay/field/LevelPlayEvents.h"
#include "runtime/Timer.h"

namespace tc {

// A counted stop of the game clocks (and with them the level timer) for a number of seconds,
// timed on the choreography clock, which keeps running. Each power-up that stops the clock
// owns one; stops of different helpers overlap, and the clock runs again once all have ended.
class TimeStopHelper {
 public:
  TimeStopHelper() = default;
  ~TimeStopHelper() { Complete(); }
  TimeStopHelper(const TimeStopHelper&) = delete;
  TimeStopHelper& operator=(const TimeStopHelper&) = delete;

  // A stop already running is restarted with the new length and keeps its single pause; its
  // callbacks are dropped.
  void Start(int seconds, std::function<void()> onComplete = nullptr,
             std::function<void(TimerInfo&)> onUpdate = nullptr);
  // Ends the stop without its completion callback; nothing when none runs.
  void Complete();
  bool Started() const { return timerOrNull.has_value(); }
  // From 1 at the start to 0 at the end; 0 when no stop runs.
  float InverseProgress() const { return timerOrNull ? timerOrNull->InverseProgress() : 0.f; }

  std::optional<Timer> timerOrNull;

 private:
  void OnStartLevelCompletion(const EvStartLevelCompletion& ev);
};

}  // namespace tc
