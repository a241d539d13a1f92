/*
 * Turns the progress of the base animation into an integer between two values and hands it to a
 * callback. From 10 to 20, an eased progress of 0.55 gives 15.5 and so 15.
 */
#include "runtime/IntAnimation.h"

#include <utility>

namespace tc {

IntAnimation::IntAnimation(TimerType timerType, std::function<void(int32_t)> onUpdate,
                           int32_t startValue, int32_t targetValue, int32_t durationMs,
                           EasingFunction::Ease ease, std::function<void()> onComplete)
    : AnimableBase(timerType, 0, durationMs, std::move(onComplete)),
      onUpdate_(std::move(onUpdate)),
      startValue_(startValue),
      targetValue_(targetValue),
      ease_(ease) {}

void IntAnimation::Animate(float progress) {
  const float eased = EasingFunction::GetEasingFunction(ease_)(0.f, 1.f, progress);
  // Subtracting in double avoids int32 overflow when the two ends lie far apart.
  const double span = static_cast<double>(targetValue_) - static_cast<double>(startValue_);
  const auto value = static_cast<int32_t>(static_cast<double>(startValue_) + span * eased);
  if (onUpdate_) onUpdate_(value);
}

}  // namespace tc
