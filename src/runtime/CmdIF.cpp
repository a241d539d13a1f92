/*
 * Reads the condition once, at this command's turn, and retires the branch not taken. The chosen
 * branch runs on an internal executor, followed by an action calling Finish, which reports to the
 * outer executor.
 */
#include "runtime/CmdIF.h"

#include "runtime/CmdInvokeAction.h"
#include "runtime/CommandReaper.h"

namespace tc {

CmdIF::CmdIF(std::shared_ptr<ICondition> condition, CommandPtr cmdTrueOrNull,
             CommandPtr cmdFalseOrNull)
    : condition_(std::move(condition)),
      cmdTrueOrNull_(std::move(cmdTrueOrNull)),
      cmdFalseOrNull_(std::move(cmdFalseOrNull)) {}

void CmdIF::Execute(Executor& executor) {
  RetireScope scope;
  executorOrNull_ = &executor;
  // A null condition counts as false, so the false branch runs.
  const bool yes = condition_ && condition_->Completed();
  CommandPtr chosen = std::move(yes ? cmdTrueOrNull_ : cmdFalseOrNull_);
  CommandPtr other = std::move(yes ? cmdFalseOrNull_ : cmdTrueOrNull_);
  if (other) {
    other->Dispose();
    CommandReaper::Retire(std::move(other));
  }
  if (chosen) executorInternal_.AddCommand(std::move(chosen));
  // The branch may dispose this command while being added; nothing more may then be queued on the
  // cleared executor.
  if (disposed_) return;
  executorInternal_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { Finish(); }));
}

void CmdIF::Finish() {
  if (completed_) return;
  completed_ = true;
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

void CmdIF::Dispose() {
  RetireScope scope;
  disposed_ = true;
  for (CommandPtr* branch : {&cmdFalseOrNull_, &cmdTrueOrNull_}) {
    if (*branch) {
      (*branch)->Dispose();
      CommandReaper::Retire(std::move(*branch));
    }
  }
  executorInternal_.ClearCommands();
  executorOrNull_ = nullptr;
}

}  // namespace tc
