#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/ICommand.h"

namespace tc {

// A condition that watches something and calls back when its answer may have changed. The
// player profile builds them from condition expressions.
//
// A watcher that reports from outside an executor (a bus handler, a timer) opens a RetireScope
// before it calls NotifyChanged: the callback may complete a command that owns this
// condition, and the owner must not be freed while the watcher is still on the stack.
class ConditionBase : public ICondition {
 public:
  using ChangeCallback = std::function<void(bool completed)>;

  void SetChangeCallback(ChangeCallback callback) { callback_ = std::move(callback); }

  // Stops watching; nothing is called back afterwards.
  void Dispose() {
    if (disposed_) return;
    disposed_ = true;
    callback_ = nullptr;
    OnDispose();
  }
  bool Disposed() const { return disposed_; }

 protected:
  virtual void OnDispose() {}

  // Calls back with the current answer. The callback is copied first: it may dispose this
  // condition, which drops the stored one.
  void NotifyChanged() {
    if (disposed_ || !callback_) return;
    const ChangeCallback callback = callback_;
    callback(Completed());
  }

 private:
  ChangeCallback callback_;
  bool disposed_ = false;
};

// One tagged condition description of an expression (its tag names it in the expression).
// The player profile defines it; flows pass it through unread.
class ConditionDesc;
using ConditionDescs = std::vector<std::shared_ptr<const ConditionDesc>>;

// Builds the condition of an expression. The player profile's condition controller implements
// it and installs itself; until then nothing can be built.
class IConditionController {
 public:
  virtual ~IConditionController() = default;

  // Null for an empty expression and when none of its tags has a description.
  virtual std::unique_ptr<ConditionBase> CreateExpression(std::string_view expression,
                                                          const ConditionDescs& conditions,
                                                          ConditionBase::ChangeCallback callback) = 0;

  static IConditionController* CurrentOrNull();
  // Installs a controller (null removes it) and returns the previous one.
  static IConditionController* SetCurrent(IConditionController* controller);
};

}  // namespace tc
