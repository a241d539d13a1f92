#include "runtime/CmdPause.h"

#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"

namespace tc {

void CmdPause::Execute(Executor& executor) {
  executor_ = &executor;
  timerOrNull_.emplace(timerType_, durationInMs_, [this] { OnComplete(); });
}

void CmdPause::OnComplete() {
  // Reached from the clock, outside any executor: reporting may dispose this command.
  RetireScope scope;
  completed_ = true;
  timerOrNull_.reset();
  Executor* executor = executor_;
  executor_ = nullptr;
  if (executor) executor->ValidateCompletion();
}

}  // namespace tc
