#pragma once

#include "runtime/ICommand.h"

namespace tc {

// A finished or disposed command may still have one of its own functions on the stack (a
// command that clears the executor running it, a wait that reports and then unsubscribes).
// Retired commands are kept until the outermost RetireScope closes, then freed.
//
// Executors open a scope around everything they do. Code that enters a command from outside
// an executor (a bus handler, a timer or a callback) opens one too before it may report.
class CommandReaper {
 public:
  static void Retire(CommandPtr command);
  static bool InScope();

 private:
  friend class RetireScope;
  static void Enter();
  static void Leave();
};

class RetireScope {
 public:
  RetireScope() { CommandReaper::Enter(); }
  ~RetireScope() { CommandReaper::Leave(); }
  RetireScope(const RetireScope&) = delete;
  RetireScope& operator=(const RetireScope&) = delete;
};

}  // namespace tc
