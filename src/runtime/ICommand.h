#pragma once

#include <memory>

namespace tc {

class Executor;

// A step of a flow. The holder calls Execute once and Dispose exactly once; a command that is
// done makes Completed read true and then reports to the executor it was given.
class ICommand {
 public:
  virtual ~ICommand() = default;
  virtual void Execute(Executor& executor) = 0;
  virtual bool Completed() const = 0;
  virtual void Dispose() = 0;
};

using CommandPtr = std::unique_ptr<ICommand>;

// A yes/no question asked by conditional and waiting commands.
class ICondition {
 public:
  virtual ~ICondition() = default;
  virtual bool Completed() const = 0;
};

}  // namespace tc
