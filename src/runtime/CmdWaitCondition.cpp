/*
 * Builds a condition from the expression on the first Execute and completes when it is true,
 * either right away or through the OnChanged callback. Both paths meet in Complete, which reports
 * to the executor once.
 */
#include "runtime/CmdWaitCondition.h"

#include <utility>

#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"
#include "runtime/LogUtils.h"

namespace tc {

CmdWaitCondition::CmdWaitCondition(std::string expression, ConditionDescs conditions)
    : expression_(std::move(expression)), conditions_(std::move(conditions)) {}

CmdWaitCondition::~CmdWaitCondition() { Dispose(); }

void CmdWaitCondition::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  // A repeated Execute only updates the executor; a second condition would replace the one being
  // waited on.
  if (built_) return;
  built_ = true;
  if (IConditionController* controller = IConditionController::CurrentOrNull()) {
    conditionOrNull_ = controller->CreateExpression(expression_, conditions_,
                                                    [this](bool completed) { OnChanged(completed); });
  }
  if (!conditionOrNull_) {
    LogTemplate::WarningFormat("CmdWaitCondition: no condition for \"{0}\", going on at once",
                               expression_);
    Complete();
    return;
  }
  // A condition that is true from the start may never announce a change, so its state is read
  // here.
  if (conditionOrNull_->Completed()) Complete();
}

void CmdWaitCondition::Dispose() {
  if (conditionOrNull_) conditionOrNull_->Dispose();
}

void CmdWaitCondition::OnChanged(bool completed) {
  if (!completed) return;
  // Reporting may dispose this command; it is freed only after we return.
  RetireScope scope;
  Complete();
}

void CmdWaitCondition::Complete() {
  // OnChanged may already have completed the command before Execute checks the condition itself.
  if (completed_ || !executorOrNull_) return;
  completed_ = true;
  executorOrNull_->ValidateCompletion();
}

}  // namespace tc
