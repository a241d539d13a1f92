#pragma once

#include <cstdint>
#include <functional>

#include "runtime/TrajectoryBase.h"

namespace tc {

// A flight along the quadratic Bézier curve from the start through `mid` to the destination.
// The position ease is not clamped: an overshooting ease carries the object along the curve's
// continuation beyond the destination and back.
class BezierTrajectory : public TrajectoryBase {
 public:
  BezierTrajectory(TimerType timerType, platform::Transform& transform, Vector3 mid,
                   Vector3 destination, Vector3 targetScale, const TrajectoryParameters& parameters,
                   int32_t startDelay, std::function<void()> onComplete = nullptr)
      : TrajectoryBase(timerType, transform, destination, targetScale, parameters, startDelay,
                       std::move(onComplete)),
        mid_(mid) {}

  Vector3 Mid() const { return mid_; }

 protected:
  void Animate(float progress) override;

 private:
  Vector3 mid_;
};

}  // namespace tc
