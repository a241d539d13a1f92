#pragma once

#include <vector>

#include "runtime/Executor.h"
#include "runtime/ICommand.h"

namespace tc {

// Runs its children one after another on an executor of its own.
class CmdSequence : public ICommand {
 public:
  CmdSequence() = default;
  CmdSequence& AddCommand(CommandPtr cmd);
  template <class C, class... A>
  CmdSequence& Add(A&&... args) {
    return AddCommand(std::make_unique<C>(std::forward<A>(args)...));
  }

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void Finish();

  std::vector<CommandPtr> commands_;
  Executor executorInternal_{"CmdSequence"};
  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
  bool disposed_ = false;
};

}  // namespace tc
