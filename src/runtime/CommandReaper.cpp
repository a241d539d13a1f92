#include "runtime/CommandReaper.h"

#include <vector>

namespace tc {

namespace {
int gDepth = 0;
std::vector<CommandPtr> gRetired;
std::vector<CommandPtr> gFreeing;  // the batch being freed; both keep their capacity
}  // namespace

void CommandReaper::Retire(CommandPtr command) {
  if (!command) return;
  gRetired.push_back(std::move(command));
  if (gDepth == 0) {
    Enter();
    Leave();
  }
}

bool CommandReaper::InScope() { return gDepth > 0; }

void CommandReaper::Enter() { ++gDepth; }

void CommandReaper::Leave() {
  if (gDepth > 1) {
    --gDepth;
    return;
  }
  // Freeing a command can retire more (its inner executor is cleared): free in batches while
  // still inside the scope so nothing is freed under a caller.
  while (!gRetired.empty()) {
    gFreeing.swap(gRetired);
    gFreeing.clear();
  }
  --gDepth;
}

}  // namespace tc
