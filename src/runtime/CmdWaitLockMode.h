#pragma once

#include "runtime/ICommand.h"
#include "runtime/Mode.h"

namespace tc {

struct EvModeChanged;

// Waits until a mode is locked (enabled true) or unlocked; completes at once when it already is.
class CmdWaitLockMode : public ICommand {
 public:
  CmdWaitLockMode(Mode mode, bool enabled) : mode_(mode), enabled_(enabled) {}
  ~CmdWaitLockMode() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void OnLockChanged(const EvModeChanged& ev);
  void MarkComplete();

  Mode mode_;
  bool enabled_;
  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
};

}  // namespace tc
