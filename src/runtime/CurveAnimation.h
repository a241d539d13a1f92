#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/present/Tween.h"

namespace tc {

// Throws its object along a curved three-point path to a target in one second (engine frame
// time), swelling and turning once on the way, then destroys it. Meant for a fresh copy of an
// icon, started at once (the HUD's coins).
//
// Settings: "target", the path of the target object relative to this one (code may set
// `target` instead).
class CurveAnimation : public platform::Component {
 public:
  static constexpr float kDuration = 1.f;
  static constexpr platform::Vector3 kPunch{0.75f, 0.75f, 0.f};

  platform::Transform* target = nullptr;

  void StartAnimation();
  bool Running() const { return flight_ && flight_->IsActive() && !flight_->IsComplete(); }

  // The point at `t` (0..1) of the Catmull-Rom curve through three points, its ends held.
  static platform::Vector3 CatmullRom(platform::Vector3 p0, platform::Vector3 p1,
                                      platform::Vector3 p2, float t);

  void Serialize(platform::Archive& a) override;

 private:
  std::string targetPath_;
  platform::TweenPtr flight_;
};

}  // namespace tc
