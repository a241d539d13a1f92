#pragma once

#include <cstdint>
#include <functional>

#include "runtime/TrajectoryBase.h"

namespace tc {

// A straight flight; eases that overshoot are cut at its ends.
class LinearTrajectory : public TrajectoryBase {
 public:
  LinearTrajectory(TimerType timerType, platform::Transform& transform, Vector3 destination,
                   Vector3 targetScale, const TrajectoryParameters& parameters,
                   std::function<void()> onComplete = nullptr)
      : TrajectoryBase(timerType, transform, destination, targetScale, parameters, 0,
                       std::move(onComplete)) {}

 protected:
  void Animate(float progress) override;
};

}  // namespace tc
