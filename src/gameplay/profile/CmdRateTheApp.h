#pragma once

#include "runtime/Executor.h"
#include "runtime/ICommand.h"

namespace tc {

// Asks the player for a rating: through the platform's in-app review when it offers one,
// otherwise through the rate-the-app window; completes when the asking is over.
class CmdRateTheApp : public ICommand {
 public:
  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void MarkComplete();

  Executor executorInternal_{"CmdRateTheApp"};
  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
};

}  // namespace tc
