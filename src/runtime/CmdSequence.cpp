#include "runtime/CmdSequence.h"

#include "runtime/CmdInvokeAction.h"
#include "runtime/CommandReaper.h"

namespace tc {

CmdSequence& CmdSequence::AddCommand(CommandPtr cmd) {
  if (cmd) commands_.push_back(std::move(cmd));
  return *this;
}

void CmdSequence::Execute(Executor& executor) {
  RetireScope scope;
  executorOrNull_ = &executor;
  while (!commands_.empty() && !disposed_) {
    CommandPtr next = std::move(commands_.front());
    commands_.pop_front();
    executorInternal_.AddCommand(std::move(next));
  }
  if (disposed_) return;
  executorInternal_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { Finish(); }));
}

void CmdSequence::Finish() {
  if (completed_) return;
  completed_ = true;
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

void CmdSequence::Dispose() {
  RetireScope scope;
  disposed_ = true;
  executorOrNull_ = nullptr;
  std::deque<CommandPtr> queued;
  queued.swap(commands_);
  for (auto& cmd : queued) {
    cmd->Dispose();
    CommandReaper::Retire(std::move(cmd));
  }
  executorInternal_.ClearCommands();
}

}  // namespace tc
