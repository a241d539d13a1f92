/*
 * Flies its object along a tween path from where it stands, through a random midpoint, to a spot
 * beside the target, then destroys it. StartAnimation reads both positions once, so a target that
 * moves later is not followed.
 */
#include "runtime/CurveAnimation.h"

#include <algorithm>

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "runtime/EasingFunction.h"

namespace tc {

using platform::Vector3;

using platform::CatmullRomPath;
using platform::TweenFactory;

Vector3 CurveAnimation::CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, float t) {
  t = std::clamp(t, 0.f, 1.f);
  // Returns the end point itself rather than a computed one.
  if (t >= 1.f) return p2;
  // Two segments of equal share; the ends are repeated as their own outer points.
  if (t < 0.5f) return CatmullRomPath::SegmentPoint(p0, p0, p1, p2, t * 2.f);
  // Each half of t is stretched to 0..1: 0.25 is halfway from p0 to p1, 0.75 halfway from p1 to
  // p2.
  return CatmullRomPath::SegmentPoint(p0, p1, p2, p2, t * 2.f - 1.f);
}

void CurveAnimation::StartAnimation() {
  // A target set by code wins; the path is looked up only when there is none.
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
  platform::Random& random = platform::Random::Presentation();
  const float r1 = random.Range(1.f, 1.5f);
  const float r2 = random.Range(0.5f, 1.f);
  const Vector3 q = target->Position();
  // From x 2, y 5 the midpoint falls at x 3 to 3.5 and y 4 to 4.5, so copies started together
  // spread out.
  const Vector3 mid{p0.x + r1, p0.y - r2, p0.z};
  const Vector3 end{q.x - 0.2f, q.y, q.z};
  // The flight, and from its start the swell and the turn; the object goes when it lands.
  platform::GameObject* object = &GetGameObject();
  flight_ = TweenFactory::Path(self, {p0, mid, end}, kDuration, platform::PathType::CatmullRom, 5);
  flight_->SetEase(&EasingFunction::EaseInCubic)
      .OnStart([&self] {
        TweenFactory::PunchScale(self, kPunch, kDuration, 0, 0.f);
        TweenFactory::Rotate(self, {0.f, 0.f, 360.f}, kDuration,
                             platform::RotateMode::FastBeyond360);
      })
      .OnComplete([object] { platform::Destroy(object); });
}

void CurveAnimation::Serialize(platform::Archive& a) { a.Field("target", targetPath_); }

}  // namespace tc
