#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"
#include "runtime/ICommand.h"

namespace tc {

// Runs code at its turn in a flow and completes at once. Completed is already true while the
// action runs, so an action that reaches the same executor finds this command done.
template <class T = void>
class CmdInvokeAction;

template <>
class CmdInvokeAction<void> : public ICommand {
 public:
  explicit CmdInvokeAction(std::function<void()> action) : action_(std::move(action)) {}

  void Execute(Executor& executor) override {
    if (completed_) return;
    completed_ = true;
    if (action_) action_();
    executor.ValidateCompletion();
  }
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  std::function<void()> action_;
  bool completed_ = false;
};

// The same with one stored argument.
template <class T>
class CmdInvokeAction : public ICommand {
 public:
  CmdInvokeAction(std::function<void(T)> action, T context)
      : action_(std::move(action)), context_(std::move(context)) {}

  void Execute(Executor& executor) override {
    if (completed_) return;
    completed_ = true;
    if (action_) action_(context_);
    executor.ValidateCompletion();
  }
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  std::function<void(T)> action_;
  T context_;
  bool completed_ = false;
};

// Code that finishes later and says so through `done`. A `done` that arrives after the
// command is gone does nothing.
template <class T>
class CmdInvokeActionWithCallback : public ICommand {
 public:
  using Done = std::function<void()>;

  CmdInvokeActionWithCallback(std::function<void(T, Done)> action, T context)
      : action_(std::move(action)), context_(std::move(context)),
        self_(std::make_shared<CmdInvokeActionWithCallback*>(this)) {}
  ~CmdInvokeActionWithCallback() override { *self_ = nullptr; }

  void Execute(Executor& executor) override {
    executorOrNull_ = &executor;
    std::weak_ptr<CmdInvokeActionWithCallback*> self = self_;
    Done done = [self] {
      RetireScope scope;
      if (auto alive = self.lock(); alive && *alive) (*alive)->Finish();
    };
    if (action_) action_(context_, std::move(done));
  }
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  void Finish() {
    if (completed_) return;
    completed_ = true;
    if (executorOrNull_) executorOrNull_->ValidateCompletion();
  }

  std::function<void(T, Done)> action_;
  T context_;
  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
  std::shared_ptr<CmdInvokeActionWithCallback*> self_;
};

}  // namespace tc
