#pragma once

#include "events/EventManager.h"
#include "runtime/GlobalCache.h"

namespace tc {

// Fast runs (the bot, headless play) skip every animation of the field and the level flow.
inline bool SkipChoreographies() {
  SyncVariable<bool> skip;
  skip.name = GameVariable::SkipChoreographies;
  return EventManager::SyncBroadcast(skip).value;
}

inline bool IsModeOn(Mode mode) {
  SyncModeState state;
  state.mode = mode;
  return EventManager::SyncBroadcast(state).enabled;
}

// One count of the lock that says tiles are still leaving the field: taken per tile when its
// removal starts, given back when that tile is destroyed.
inline void FieldChoreographyPlayingOn() {
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, true});
}
inline void FieldChoreographyPlayingOff() {
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, false});
}

}  // namespace tc
