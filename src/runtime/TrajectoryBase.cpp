/*
 * Captures the start and end pose of a timed flight and supplies the easing and interpolation for
 * placing the transform in between. The timer and completion handling sit in AnimableBase, which
 * receives the delay, duration and callback. At the end, OnTimerComplete sets the final pose
 * directly.
 */
#include "runtime/TrajectoryBase.h"

#include <algorithm>

namespace tc {

namespace {

// An ease outside the known curves moves linearly rather than calling nothing.
float Eased(EasingFunction::Ease ease, float progress) {
  const EasingFunction::Function f = EasingFunction::GetEasingFunction(ease);
  return f ? f(0.f, 1.f, progress) : std::clamp(progress, 0.f, 1.f);
}

}  // namespace

// Start position and scale are read here, not when startDelay has passed, so moving the object
// during the delay does not change the start.
TrajectoryBase::TrajectoryBase(TimerType timerType, platform::Transform& transform,
                               Vector3 destination, Vector3 targetScale,
                               const TrajectoryParameters& parameters, int32_t startDelay,
                               std::function<void()> onComplete)
    : AnimableBase(timerType, startDelay, parameters.duration, std::move(onComplete)),
      transform_(transform),
      life_(transform.GetGameObject().Life()),
      positionEase_(parameters.positionEase),
      scaleEase_(parameters.scaleEase),
      start_(transform.LocalPosition()),
      destination_(destination),
      startScale_(transform.LocalScale()),
      targetScale_(targetScale) {}

float TrajectoryBase::GetPositionProgress(float progress) const {
  return Eased(positionEase_, progress);
}

float TrajectoryBase::GetScaleProgress(float progress) const { return Eased(scaleEase_, progress); }

TrajectoryBase::Vector3 TrajectoryBase::Lerp(Vector3 a, Vector3 b, float t) {
  return a + (b - a) * t;
}

// The weights sum to 1; at t = 0.5 they are 0.25, 0.5 and 0.25.
TrajectoryBase::Vector3 TrajectoryBase::Bezier2(Vector3 p0, Vector3 p1, Vector3 p2, float t) {
  const float u = 1.f - t;
  const float a = u * u;
  const float b = 2.f * t * u;
  const float c = t * t;
  return p0 * a + p1 * b + p2 * c;
}

void TrajectoryBase::PlaceScale(float progress) {
  // An ease may leave 0..1, and Lerp would extrapolate: a value of 1.1 is held at 1, so the scale
  // stops at the target.
  const float s = std::clamp(GetScaleProgress(progress), 0.f, 1.f);
  transform_.SetLocalScale(Lerp(startScale_, targetScale_, s));
}

void TrajectoryBase::OnTimerComplete() {
  if (!CompleteAnimation()) return;
  // Eases that do not end on exactly 1 still land on the target.
  if (!Movable()) return;
  // Reached only when CompleteAnimation returned true and the object is alive after that call,
  // since the reference must not be used once the object is gone.
  transform_.SetLocalPosition(destination_);
  transform_.SetLocalScale(targetScale_);
}

}  // namespace tc
