/*
 * Relays the privacy state to two bindable events: Start asks for the current state once, and
 * updates are followed while the component is enabled.
 */
#include "services/NimbrelGDPRListener.h"

#include "platform/engine/Archive.h"

namespace tc {

void NimbrelGDPRListener::Serialize(platform::Archive& a) {
  a.Field("onPrivacyAccepted", onPrivacyAccepted).Field("onPrivacyDeclined", onPrivacyDeclined);
}

void NimbrelGDPRListener::OnEnable() {
  EventManager::Subscribe<&NimbrelGDPRListener::OnPrivacyCheckUpdate>(this);
}

void NimbrelGDPRListener::OnDisable() {
  EventManager::Unsubscribe<&NimbrelGDPRListener::OnPrivacyCheckUpdate>(this);
}

// Asks for the state, because an update broadcast before OnEnable was not heard here.
void NimbrelGDPRListener::Start() {
  SyncPrivacyCheckStatus status;
  if (EventManager::SyncBroadcast(status).accepted) onPrivacyAccepted.Invoke();
}

void NimbrelGDPRListener::OnPrivacyCheckUpdate(const EvPrivacyCheckUpdate& e) {
  if (e.gdprAccepted) {
    onPrivacyAccepted.Invoke();
  } else {
    onPrivacyDeclined.Invoke();
  }
}

}  // namespace tc
