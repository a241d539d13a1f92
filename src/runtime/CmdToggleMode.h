#pragma once

#include "runtime/ICommand.h"
#include "runtime/Mode.h"

namespace tc {

// Adds (enabled true) or removes one lock request of a mode at its turn in a flow.
class CmdToggleMode : public ICommand {
 public:
  CmdToggleMode(Mode mode, bool enabled) : mode_(mode), enabled_(enabled) {}

  static CommandPtr LockInput();
  static CommandPtr UnlockInput();
  static CommandPtr LockButtonBack();
  static CommandPtr UnlockButtonBack();

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  Mode mode_;
  bool enabled_;
  bool completed_ = false;
};

// Clears every lock request of a mode; a mode that was locked is announced unlocked.
class CmdResetMode : public ICommand {
 public:
  explicit CmdResetMode(Mode mode) : mode_(mode) {}

  // Named after the locks they clear.
  static CommandPtr LockInput();
  static CommandPtr LockButtonBack();

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  Mode mode_;
  bool completed_ = false;
};

}  // namespace tc
