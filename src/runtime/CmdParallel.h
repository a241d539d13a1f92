#pragma once

#include <vector>

#include "runtime/ICommand.h"

namespace tc {

// Starts every child with the executor that runs the group; complete when all children are.
class CmdParallel : public ICommand {
 public:
  CmdParallel() = default;
  CmdParallel& AddCommand(CommandPtr cmd);
  template <class C, class... A>
  CmdParallel& Add(A&&... args) {
    return AddCommand(std::make_unique<C>(std::forward<A>(args)...));
  }

  void Execute(Executor& executor) override;
  bool Completed() const override;
  void Dispose() override;

 private:
  std::vector<CommandPtr> commands_;
};

}  // namespace tc
