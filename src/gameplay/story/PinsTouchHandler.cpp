/*
 * Turns pointer events over the map into pin taps. A press selects the pin under it, a drag off
 * that pin drops the selection, and a release passes the tap to the pin only if it is still under
 * the pointer and close to the press point. The selected pin and the press position carry the
 * gesture from one handler to the next.
 */
#include "gameplay/story/PinsTouchHandler.h"

#include <cmath>

#include "gameplay/story/Pin.h"
#include "platform/engine/GameObject.h"
#include "runtime/GlobalCache.h"

namespace tc {

Pin* PinsTouchHandler::TryHitPin(platform::Vector2 screen) {
  const std::vector<platform::RaycastResult> hits = platform::EventSystem::RaycastWorld(screen);
  // Only the front hit counts: an object with no pin on itself or its parents hides a pin behind
  // it.
  if (hits.empty()) return nullptr;
  for (platform::GameObject* o = hits.front().gameObject; o; o = o->Parent()) {
    if (Pin* pin = o->GetComponent<Pin>()) return pin;
  }
  return nullptr;
}

platform::GameObject* PinsTouchHandler::RelayedTo(platform::Vector2 screen) const {
  Pin* pin = TryHitPin(screen);
  return pin ? &pin->GetGameObject() : nullptr;
}

void PinsTouchHandler::OnEnable() { EventManager::Subscribe<&PinsTouchHandler::OnModeChanged>(this); }
void PinsTouchHandler::OnDisable() {
  EventManager::Unsubscribe<&PinsTouchHandler::OnModeChanged>(this);
}

void PinsTouchHandler::Start() {
  // The mode event reports changes only, so the current lock is asked for once here.
  SyncModeState state;
  state.mode = Mode::PlayerInputLocked;
  inputAllowed_ = !EventManager::SyncBroadcast(state).enabled;
}

void PinsTouchHandler::OnModeChanged(const EvModeChanged& ev) {
  if (ev.mode == Mode::PlayerInputLocked) inputAllowed_ = !ev.enabled;
}

// The old pin is cleared before the new one is marked, so selecting the same pin again leaves it
// touched.
void PinsTouchHandler::SetSelectedPin(Pin* pin) {
  if (Pin* old = selectedPin_.Get()) old->SetTouched(false);
  selectedPin_ = pin;
  if (pin) pin->SetTouched(true);
}

void PinsTouchHandler::OnPointerDown(platform::PointerEventData& data) {
  if (!inputAllowed_) return;
  if (Pin* pin = TryHitPin(data.position)) {
    SetSelectedPin(pin);
    touchBeganPosition_ = {data.position.x, data.position.y, 0.f};
  }
}

void PinsTouchHandler::OnDrag(platform::PointerEventData& data) {
  if (!inputAllowed_ || !selectedPin_.Get()) return;
  // Coming back to the pin does not select it again; that takes a new press.
  if (TryHitPin(data.position) != selectedPin_.Get()) SetSelectedPin(nullptr);
}

void PinsTouchHandler::OnPointerUp(platform::PointerEventData& data) {
  if (!inputAllowed_) return;
  Pin* selected = selectedPin_.Get();
  if (selected && TryHitPin(data.position) == selected) {
    const float dx = touchBeganPosition_.x - data.position.x;
    const float dy = touchBeganPosition_.y - data.position.y;
    // The limit is exclusive: 12 pixels across and 16 down make exactly 20, which is no tap.
    if (std::sqrt(dx * dx + dy * dy) < pinTouchThreshold) selected->OnTouch();
  }
  SetSelectedPin(nullptr);
}

}  // namespace tc
