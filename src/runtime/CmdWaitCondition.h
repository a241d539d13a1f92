#pragma once

#include <memory>
#include <string>

#include "runtime/ConditionBase.h"
#include "runtime/ICommand.h"

namespace tc {

// Waits until a condition expression of the player profile becomes true. An expression from
// which no condition can be built has nothing to wait on: it completes at once, with a
// warning, instead of holding its executor for ever.
class CmdWaitCondition : public ICommand {
 public:
  CmdWaitCondition(std::string expression, ConditionDescs conditions);
  ~CmdWaitCondition() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void OnChanged(bool completed);
  void Complete();

  std::string expression_;
  ConditionDescs conditions_;
  // Disposed by Dispose but kept until this command is freed: Dispose may run inside the
  // condition's own callback.
  std::unique_ptr<ConditionBase> conditionOrNull_;
  Executor* executorOrNull_ = nullptr;
  bool built_ = false;
  bool completed_ = false;
};

}  // namespace tc
