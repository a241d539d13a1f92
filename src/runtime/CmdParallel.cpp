#include "runtime/CmdParallel.h"

#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"

namespace tc {

CmdParallel& CmdParallel::AddCommand(CommandPtr cmd) {
  if (cmd) commands_.push_back(std::move(cmd));
  return *this;
}

void CmdParallel::Execute(Executor& executor) {
  RetireScope scope;
  if (commands_.empty()) {
    executor.ValidateCompletion();
    return;
  }
  // The length is read again each step: a child may end the group (and empty the list).
  for (size_t i = 0; i < commands_.size(); ++i) commands_[i]->Execute(executor);
}

bool CmdParallel::Completed() const {
  for (const auto& cmd : commands_) {
    if (!cmd->Completed()) return false;
  }
  return true;
}

void CmdParallel::Dispose() {
  RetireScope scope;
  std::vector<CommandPtr> children;
  children.swap(commands_);
  for (auto& cmd : children) {
    cmd->Dispose();
    CommandReaper::Retire(std::move(cmd));
  }
}

}  // namespace tc
