#pragma once

#include <cstdint>
#include <functional>

#include "runtime/AnimableBase.h"
#include "runtime/EasingFunction.h"

namespace tc {

// Counts an integer from start to target once, eased, on a game clock: each step hands the
// value (truncated toward zero) to onUpdate; the last step gives the target exactly.
class IntAnimation : public AnimableBase {
 public:
  IntAnimation(TimerType timerType, std::function<void(int32_t)> onUpdate, int32_t startValue,
               int32_t targetValue, int32_t durationMs, EasingFunction::Ease ease,
               std::function<void()> onComplete);

 protected:
  void Animate(float progress) override;

 private:
  std::function<void(int32_t)> onUpdate_;
  int32_t startValue_;
  int32_t targetValue_;
  EasingFunction::Ease ease_;
};

}  // namespace tc
