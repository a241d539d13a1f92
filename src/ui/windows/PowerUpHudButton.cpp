#include "ui/windows/PowerUpHudButton.h"

namespace tc {

void HintHudToggle::Serialize(platform::Archive& a) { a.Field("stateChanged", stateChanged); }

void HintHudToggle::OnEnable() {
  EventManager::Subscribe<&HintHudToggle::OnHintStateChanged>(this);
  SyncHintState state;
  stateChanged.Invoke(EventManager::SyncBroadcast(state).enabled ? "ON" : "OFF");
}

void HintHudToggle::OnDisable() { EventManager::Unsubscribe<&HintHudToggle::OnHintStateChanged>(this); }

void HintHudToggle::Toggle() { EventManager::Broadcast(EvToggleHint{}); }

void HintHudToggle::OnHintStateChanged(const EvHintStateChanged& ev) {
  stateChanged.Invoke(ev.enabled ? "ON" : "OFF");
}

}  // namespace tc
