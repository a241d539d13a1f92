#pragma once

#include <functional>
#include <utility>

#include "runtime/ICommand.h"

namespace tc {

// Any yes/no function as a condition, asked anew on every read.
class ConditionFunc : public ICondition {
 public:
  explicit ConditionFunc(std::function<bool()> checker, bool invert = false)
      : checker_(std::move(checker)), invert_(invert) {}
  bool Completed() const override { return (checker_ && checker_()) != invert_; }

 private:
  std::function<bool()> checker_;
  bool invert_;
};

}  // namespace tc
