/*
 * Logs the stored text and completes inside Execute, so nothing waits.
 */
#include "runtime/CmdLogMessage.h"

#include "runtime/Executor.h"
#include "runtime/LogUtils.h"

namespace tc {

void CmdLogMessage::Execute(Executor& executor) {
  LogUtils::LogTrace(msg_, color_);
  completed_ = true;
  executor.ValidateCompletion();
}

}  // namespace tc
