/*
 * Shows the hint state as a localised ON or OFF text and passes taps on as a toggle request,
 * changing the text only when the state event returns.
 */
#include "ui/windows/PowerUpHudButton.h"

#include "runtime/TimerUtils.h"

namespace tc {

namespace {
std::string HintStateText(bool enabled) {
  return enabled ? TimerUtils::Text("ui_hud_hint_on", "ON") : TimerUtils::Text("ui_hud_hint_off", "OFF");
}
}  // namespace

void HintHudToggle::Serialize(platform::Archive& a) { a.Field("stateChanged", stateChanged); }

// The state is pulled on each enable, because changes made while disabled were not heard.
void HintHudToggle::OnEnable() {
  EventManager::Subscribe<&HintHudToggle::OnHintStateChanged>(this);
  SyncHintState state;
  stateChanged.Invoke(HintStateText(EventManager::SyncBroadcast(state).enabled));
}

void HintHudToggle::OnDisable() { EventManager::Unsubscribe<&HintHudToggle::OnHintStateChanged>(this); }

void HintHudToggle::Toggle() { EventManager::Broadcast(EvToggleHint{}); }

void HintHudToggle::OnHintStateChanged(const EvHintStateChanged& ev) {
  stateChanged.Invoke(HintStateText(ev.enabled));
}

}  // namespace tc
