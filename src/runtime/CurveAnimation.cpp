#include "runtime/CurveAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "runtime/EasingFunction.h"

namespace tc {

using platform::Vector3;

namespace {

// One Catmull-Rom segment from b to c, with a and d as the outer points.
Vector3 Segment(Vector3 a, Vector3 b, Vector3 c, Vector3 d, float u) {
  const float u2 = u * u;
  const float u3 = u2 * u;
  return (b * 2.f + (c - a) * u + (a * 2.f - b * 5.f + c * 4.f - d) * u2 +
          (b * 3.f - a - c * 3.f + d) * u3) *
         0.5f;
}

}  // namespace

Vector3 CurveAnimation::CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, float t) {
  t = std::clamp(t, 0.f, 1.f);
  if (t >= 1.f) return p2;
  // Two segments of equal share; the ends are repeated as their own outer points.
  if (t < 0.5f) return Segment(p0, p0, p1, p2, t * 2.f);
  return Segment(p0, p1, p2, p2, t * 2.f - 1.f);
}

void CurveAnimation::StartAnimation() {
  if (!target && !targetPath_.empty()) {
    if (platform::GameObject* found = GetGameObject().FindRelative(targetPath_)) {
      target = &found->GetTransform();
    }
  }
  if (!target) {
    platform::Log::Error("CurveAnimation.StartAnimation: no target on " + GetGameObject().Name());
    return;
  }
  platform::Transform& self = GetTransform();
  const Vector3 p0 = self.Position();
  platform::Random& random = platform::Random::Current();
  const float r1 = random.Range(1.f, 1.5f);
  const float r2 = random.Range(0.5f, 1.f);
  const Vector3 q = target->Position();
  path_[0] = p0;
  path_[1] = {p0.x + r1, p0.y - r2, p0.z};
  path_[2] = {q.x - 0.2f, q.y, q.z};
  baseScale_ = self.LocalScale();
  startRotation_ = self.Rotation();
  elapsed_ = 0.f;
  running_ = true;
}

void CurveAnimation::Place(float t) {
  platform::Transform& self = GetTransform();
  self.SetPosition(CatmullRom(path_[0], path_[1], path_[2], EasingFunction::EaseInCubic(0.f, 1.f, t)));
  // A single swell out and back, and one full turn.
  const float swell = std::sin(std::numbers::pi_v<float> * t);
  self.SetLocalScale(baseScale_ + kPunch * swell);
  self.SetRotation(startRotation_ + (360.f - startRotation_) * t);
}

void CurveAnimation::Update() {
  if (!running_) return;
  elapsed_ += platform::Time::deltaTime;
  if (elapsed_ < kDuration) {
    Place(elapsed_ / kDuration);
    return;
  }
  running_ = false;
  platform::Transform& self = GetTransform();
  self.SetPosition(path_[2]);
  self.SetLocalScale(baseScale_);
  self.SetRotation(360.f);
  platform::Destroy(&GetGameObject());
}

void CurveAnimation::Serialize(platform::Archive& a) { a.Field("target", targetPath_); }

}  // namespace tc
