/*
 * Hands the children in order to an internal executor, then queues an action whose Finish tells
 * the outer executor that the sequence is done. Disposal can come in the middle of that handover,
 * so it covers both the children still listed and those already passed on.
 */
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
  // By index: a child may add to the sequence while it is handed over.
  for (size_t i = 0; i < commands_.size() && !disposed_; ++i) {
    // The move leaves a null slot, which Dispose skips if it runs during AddCommand.
    CommandPtr next = std::move(commands_[i]);
    executorInternal_.AddCommand(std::move(next));
  }
  if (disposed_) return;
  commands_.clear();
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
  std::vector<CommandPtr> queued;
  queued.swap(commands_);
  for (auto& cmd : queued) {
    if (!cmd) continue;  // already handed to the executor
    cmd->Dispose();
    CommandReaper::Retire(std::move(cmd));
  }
  executorInternal_.ClearCommands();
}

}  // namespace tc
