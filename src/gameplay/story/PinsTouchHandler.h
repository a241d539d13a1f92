#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/EventSystem.h"
#include "runtime/Mode.h"

namespace tc {

class Pin;
struct EvModeChanged;

// Decides which touches of the map are pin taps: a touch that begins on a pin, stays on it
// and ends less than 20 screen pixels from where it began. Every touch is ignored while
// player input is locked.
class PinsTouchHandler : public platform::Component,
                         public platform::IPointerDownHandler,
                         public platform::IPointerUpHandler,
                         public platform::IDragHandler,
                         public platform::ITapRelay {
 public:
  static constexpr float pinTouchThreshold = 20.f;

  void OnPointerDown(platform::PointerEventData& data) override;
  void OnDrag(platform::PointerEventData& data) override;
  void OnPointerUp(platform::PointerEventData& data) override;

  Pin* SelectedPin() const { return selectedPin_.Get(); }
  bool InputAllowed() const { return inputAllowed_; }

  // The nearest pin on the world object under a screen point, or its parents.
  static Pin* TryHitPin(platform::Vector2 screen);
  // The pin a touch there would tap.
  platform::GameObject* RelayedTo(platform::Vector2 screen) const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void SetSelectedPin(Pin* pin);
  void OnModeChanged(const EvModeChanged& ev);

  platform::Vector3 touchBeganPosition_;
  platform::WeakRef<Pin> selectedPin_;
  bool inputAllowed_ = true;
};

}  // namespace tc
