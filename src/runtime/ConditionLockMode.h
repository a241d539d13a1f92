#pragma once

#include "events/EventManager.h"
#include "runtime/GlobalCache.h"
#include "runtime/ICommand.h"
#include "runtime/Mode.h"

namespace tc {

// Whether a mode is locked (enabled true) or unlocked; asked afresh on every read.
class ConditionLockMode : public ICondition {
 public:
  ConditionLockMode(Mode mode, bool enabled) : mode_(mode), enabled_(enabled) {}

  bool Completed() const override {
    SyncModeState state;
    state.mode = mode_;
    return EventManager::SyncBroadcast(state).enabled == enabled_;
  }

 private:
  Mode mode_;
  bool enabled_;
};

}  // namespace tc
