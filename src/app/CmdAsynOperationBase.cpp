/*
 * Runs a platform operation as a command. Execute asks the subclass for the operation and gives
 * the loading view a routine that steps CheckLoadingProgress; the step that finds the operation
 * done and ready sets the completed flag and calls back into the executor. That routine captures
 * this, so Dispose and the destructor both stop it.
 */
#include "app/CmdAsynOperationBase.h"

#include <algorithm>

#include "platform/engine/Time.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"
#include "runtime/LogUtils.h"

namespace tc {

CmdAsynOperationBase::CmdAsynOperationBase(LoadingView& view, float progressStart,
                                           float progressEnd)
    : view_(&view), progressStart_(progressStart), progressEnd_(progressEnd) {}

CmdAsynOperationBase::~CmdAsynOperationBase() { routine_.Stop(); }

void CmdAsynOperationBase::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  operation_ = CreateOperation();
  LoadingView* view = view_.Get();
  if (view) view->OnProgressChanged(progressStart_, {}, 0.f);
  if (!operation_) {
    // Nothing will ever finish; the engine has said why. Let the flow go on.
    LogUtils::LogError("CmdAsynOperationBase.Execute: the engine started no operation");
    MarkCompleted();
    return;
  }
  if (!view) {
    LogUtils::LogError("CmdAsynOperationBase.Execute: the loading view is gone");
    return;
  }
  routine_ = view->StartRoutine([this] { return CheckLoadingProgress(); });
}

bool CmdAsynOperationBase::CheckLoadingProgress() {
  // Completing may dispose this command; it is freed only after this step returns.
  RetireScope scope;
  if (!operation_->IsDone()) {
    // With 0.30 shown, the engine at 0.10 and a frame of 0.02 s, the result is max(0.10, 0.30 +
    // 0.02 * 0.05) = 0.301.
    visualProgress_ =
        std::clamp(std::max(operation_->Progress(),
                            visualProgress_ + platform::Time::deltaTime * VISUAL_STEP_PER_SECOND),
                   0.f, 1.f);
    if (LoadingView* view = view_.Get()) {
      view->OnProgressChanged(progressStart_ + visualProgress_ * (progressEnd_ - progressStart_),
                              {}, 0.f);
    }
    return true;
  }
  if (!ReadyToComplete()) return true;
  MarkCompleted();
  return false;
}

void CmdAsynOperationBase::MarkCompleted() {
  // Set before the call, so the executor already finds Completed() true.
  completed_ = true;
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

void CmdAsynOperationBase::Dispose() {
  executorOrNull_ = nullptr;
  routine_.Stop();
}

}  // namespace tc
