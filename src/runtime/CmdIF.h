#pragma once

#include <memory>

#include "runtime/Executor.h"
#include "runtime/ICommand.h"

namespace tc {

// Picks one of two branches by a condition read when the command reaches its turn.
class CmdIF : public ICommand {
 public:
  CmdIF(std::shared_ptr<ICondition> condition, CommandPtr cmdTrueOrNull, CommandPtr cmdFalseOrNull);

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void Finish();

  std::shared_ptr<ICondition> condition_;
  CommandPtr cmdTrueOrNull_;
  CommandPtr cmdFalseOrNull_;
  Executor* executorOrNull_ = nullptr;
  Executor executorInternal_{"CmdIF"};
  bool completed_ = false;
  bool disposed_ = false;
};

// The last command of a throwaway executor: clears the executor that runs it.
class CmdDisposeExecutor : public ICommand {
 public:
  void Execute(Executor& executor) override { executor.ClearCommands(); }
  bool Completed() const override { return false; }
  void Dispose() override {}
};

}  // namespace tc
