#pragma once

#include "platform/engine/Component.h"
#include "platform/present/ObjectRef.h"

namespace tc::platform {
class ComponentRegistry;
}  // namespace tc::platform

namespace tc {

struct TimedChallengeTrailsHUDPartOff;

// The map's top stars element: in a timed trail its stars give way to the trail's timer.
class HUDLocationTopStars : public platform::Component {
 public:
  platform::ObjectRef stars;  // may be absent
  platform::ObjectRef chestsBar;
  platform::ObjectRef tctTimer;

  // Turns off the picture, the text and the button found on `object`.
  static void TurnOffImageTextButton(platform::GameObject& object);

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnHUDPartOff(TimedChallengeTrailsHUDPartOff& request);
};

void RegisterHUDLocationTopStars(platform::ComponentRegistry& registry);

}  // namespace tc
