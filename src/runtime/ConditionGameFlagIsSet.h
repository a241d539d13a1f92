#pragma once

#include "events/EventManager.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "runtime/ICommand.h"

namespace tc {

// Whether a bool game variable is set; unset reads false.
class ConditionGameFlagIsSet : public ICondition {
 public:
  explicit ConditionGameFlagIsSet(GameVariable flag) : flag_(flag) {}

  bool Completed() const override {
    SyncVariable<bool> variable;
    variable.name = flag_;
    return EventManager::SyncBroadcast(variable).value;
  }

 private:
  GameVariable flag_;
};

}  // namespace tc
