#pragma once

#include <cstdint>
#include <functional>

#include "events/Liveness.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Vector.h"
#include "runtime/AnimableBase.h"
#include "runtime/TrajectoryParameters.h"

namespace tc {

// Moves and scales one object's transform (local position and scale) from where it stands at
// construction to a destination, with eased progress, and lands exactly on the destination
// and target scale when the time is up. A transform whose object has been destroyed is left
// alone; the callback still comes.
class TrajectoryBase : public AnimableBase {
 public:
  using Vector3 = platform::Vector3;

  Vector3 Start() const { return start_; }
  Vector3 Destination() const { return destination_; }
  Vector3 StartScale() const { return startScale_; }
  Vector3 TargetScale() const { return targetScale_; }

  // The eases evaluated as (0, 1, progress), looked up on every call.
  float GetPositionProgress(float progress) const;
  float GetScaleProgress(float progress) const;

  // (1 − t)² · p0 + 2t · (1 − t) · p1 + t² · p2, per component.
  static Vector3 Bezier2(Vector3 p0, Vector3 p1, Vector3 p2, float t);

 protected:
  TrajectoryBase(TimerType timerType, platform::Transform& transform, Vector3 destination,
                 Vector3 targetScale, const TrajectoryParameters& parameters, int32_t startDelay,
                 std::function<void()> onComplete);

  void OnTimerComplete() override;

  // a + (b − a) · t, per component.
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);
  bool Movable() const { return life_.Alive(); }
  platform::Transform& MovedTransform() const { return transform_; }
  // The scale for a progress, eased and clamped to the segment.
  void PlaceScale(float progress);

 private:
  platform::Transform& transform_;
  LifeToken life_;
  EasingFunction::Ease positionEase_;
  EasingFunction::Ease scaleEase_;
  Vector3 start_;
  Vector3 destination_;
  Vector3 startScale_;
  Vector3 targetScale_;
};

}  // namespace tc
