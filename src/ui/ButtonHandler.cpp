/*
 * The queue state is asked for afresh at each release of the configured key, so the bound actions
 * depend on the windows live at that moment, not on a remembered state.
 */
#include "ui/ButtonHandler.h"

#include "platform/engine/Archive.h"
#include "ui/Window.h"

namespace tc {

void ButtonHandler::Serialize(platform::Archive& a) {
  a.Field("code", code).Field("onButtonUp", onButtonUp);
}

void ButtonHandler::OnEnable() { EventManager::Subscribe<&ButtonHandler::OnButtonUp>(this); }

void ButtonHandler::OnDisable() { EventManager::Unsubscribe<&ButtonHandler::OnButtonUp>(this); }

void ButtonHandler::OnButtonUp(const EvButtonUp& ev) {
  if (ev.code != code) return;
  SyncWindowsQueueState state;
  if (EventManager::SyncBroadcast(state).isEmpty) onButtonUp.Invoke();
}

}  // namespace tc
