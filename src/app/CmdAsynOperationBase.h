#pragma once

#include <memory>

#include "app/LoadingView.h"
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Routine.h"
#include "platform/engine/WeakRef.h"
#include "runtime/ICommand.h"

namespace tc {

// A command around an engine operation that takes frames: it starts the operation, reports a
// smoothed share of the loading view's progress every frame and completes when the operation
// is done and ReadyToComplete says so. The shown progress never falls back; it follows the
// engine when that runs ahead and otherwise creeps on by VISUAL_STEP_PER_SECOND of the range
// per second. Disposing stops the reporting.
class CmdAsynOperationBase : public ICommand {
 public:
  static constexpr float VISUAL_STEP_PER_SECOND = 0.05f;

  ~CmdAsynOperationBase() override;

  void Execute(Executor& executor) final;
  bool Completed() const final { return completed_; }
  void Dispose() override;

 protected:
  CmdAsynOperationBase(LoadingView& view, float progressStart, float progressEnd);

  // Starts the operation; null when the engine starts none.
  virtual std::shared_ptr<platform::AsyncOperation> CreateOperation() = 0;
  virtual bool ReadyToComplete() const { return true; }

 private:
  // One step of the progress routine; true to run again next frame.
  bool CheckLoadingProgress();
  void MarkCompleted();

  platform::WeakRef<LoadingView> view_;
  float progressStart_;
  float progressEnd_;
  Executor* executorOrNull_ = nullptr;
  float visualProgress_ = 0.f;
  bool completed_ = false;
  std::shared_ptr<platform::AsyncOperation> operation_;
  platform::RoutineHandle routine_;
};

}  // namespace tc
