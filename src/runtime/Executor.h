#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/ICommand.h"

namespace tc {

// Runs its commands one at a time, first in first out, moving on when the running one reports
// completion. Commands that complete at once are started in a loop, not by recursion, so a
// long chain of instant commands keeps a flat stack.
class Executor {
 public:
  explicit Executor(std::string debugName);
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  void AddCommand(CommandPtr command);
  // The report of a command that has completed; a report without a completed current
  // command only starts the next one if the executor is idle.
  void ValidateCompletion();
  // Disposes the queued commands front to back, then the current one.
  void ClearCommands();
  void Dispose() { ClearCommands(); }

  const std::string& DebugName() const { return debugName_; }

 private:
  void StartNext();

  // A queue read from head_; unlike a deque it costs nothing until the first command, and
  // executors are made for every pair the player takes.
  std::vector<CommandPtr> commands_;
  size_t head_ = 0;
  std::string debugName_;
  CommandPtr current_;
  bool looping_ = false;
  int suspended_ = 0;
};

}  // namespace tc
