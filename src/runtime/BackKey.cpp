/*
 * Turns the release of the Escape key into a button event, unless a lock mode is enabled.
 */
#include "runtime/BackKey.h"

#include "events/EventManager.h"
#include "platform/engine/Input.h"
#include "runtime/GlobalCache.h"
#include "runtime/Ticks.h"

namespace tc {

void BroadcastBackKeyOnRelease() {
  if (!platform::Input::GetKeyUp(platform::Input::kEscape)) return;
  for (const Mode mode : {Mode::ButtonBackLocked, Mode::PlayerInputLocked}) {
    SyncModeState state;
    state.mode = mode;
    // One enabled mode is enough to swallow the key press.
    if (EventManager::SyncBroadcast(state).enabled) return;
  }
  EventManager::Broadcast(EvButtonUp{kBackKeyCode});
}

}  // namespace tc
