#pragma once

#include <vector>

#include "events/EventManager.h"
#include "runtime/ICommand.h"

namespace tc {

// Asked by the game controller the first time it enters the map while the daily bonus is
// unlocked: the commands to run before the map flow goes on (the service's splash screen and
// daily bonus with their milestones). Nobody answering leaves the list empty.
struct SyncMapEntryCommands : Request {
  std::vector<CommandPtr> commands;
};

}  // namespace tc
