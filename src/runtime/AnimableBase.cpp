#include "runtime/AnimableBase.h"

#include "runtime/TimerInfo.h"

namespace tc {

AnimableBase::AnimableBase(TimerType timerType, int32_t startDelay, int32_t duration,
                           std::function<void()> onComplete)
    : onComplete_(std::move(onComplete)) {
  // A negative elapsed time moves the timer's start and end later by the delay.
  timerOrNull_.emplace(
      timerType, duration, -static_cast<int64_t>(startDelay), [this] { OnTimerComplete(); },
      [this](TimerInfo& info) { Animate(info.Progress()); });
}

AnimableBase::~AnimableBase() { *alive_ = false; }

void AnimableBase::Dispose() {
  onComplete_ = nullptr;
  timerOrNull_.reset();
}

void AnimableBase::OnTimerComplete() { CompleteAnimation(); }

bool AnimableBase::CompleteAnimation() {
  const std::shared_ptr<bool> alive = alive_;
  Animate(1.f);
  if (onComplete_) {
    // Taken out first: the callback may dispose this animation, or free it.
    std::function<void()> complete = std::move(onComplete_);
    onComplete_ = nullptr;
    complete();
    if (!*alive) return false;
  }
  timerOrNull_.reset();
  return true;
}

}  // namespace tc
