#pragma once

#include "runtime/ICommand.h"

namespace tc {

// Asks the publishing service for its purchase packages and completes when it reports them
// available or not available; it has no time limit of its own.
class CmdUpdatePackages : public ICommand {
 public:
  ~CmdUpdatePackages() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void MarkComplete();

  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
};

}  // namespace tc
