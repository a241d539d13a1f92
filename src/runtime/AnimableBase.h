#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "runtime/Timer.h"
#include "runtime/TimerType.h"

namespace tc {

// A timed animation driven by code: one timer on a game clock whose ticks become Animate
// calls with progress from 0 to 1 (0 while the start delay lasts), then Animate(1) once more
// and the completion callback once. A paused clock holds it.
class AnimableBase {
 public:
  virtual ~AnimableBase();
  AnimableBase(const AnimableBase&) = delete;
  AnimableBase& operator=(const AnimableBase&) = delete;

  // Stops where it stands: no more Animate, no callback. Safe twice, after completion and
  // inside the callback.
  virtual void Dispose();

  // Replaces the completion callback (owners that finish the flight themselves).
  void SetOnComplete(std::function<void()> onComplete) { onComplete_ = std::move(onComplete); }
  // Until completion or Dispose.
  bool Running() const { return timerOrNull_.has_value(); }

 protected:
  // Registers the timer at once; its first tick comes with the clock's next advance.
  AnimableBase(TimerType timerType, int32_t startDelay, int32_t duration,
               std::function<void()> onComplete);

  virtual void Animate(float progress) = 0;
  // The clock reached the end: CompleteAnimation.
  virtual void OnTimerComplete();
  // Animate(1), the callback once, then the timer goes. False when the callback freed this
  // animation: the caller must not touch it any more.
  bool CompleteAnimation();

 private:
  std::function<void()> onComplete_;
  std::optional<Timer> timerOrNull_;
  // Cleared when this object is freed, so a completion can tell it outlived its callback.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tc
