#pragma once

#include "events/EventManager.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"
#include "runtime/ICommand.h"

namespace tc {

// Completes at the first broadcast of T after it has started; the payload is not read.
template <NotificationPayload T>
class CmdWaitEvent : public ICommand {
 public:
  CmdWaitEvent() = default;
  ~CmdWaitEvent() override { EventManager::Unsubscribe<&CmdWaitEvent::OnEvent>(this); }

  void Execute(Executor& executor) override {
    EventManager::Subscribe<&CmdWaitEvent::OnEvent>(this);
    executorOrNull_ = &executor;
  }
  bool Completed() const override { return completed_; }
  void Dispose() override { EventManager::Unsubscribe<&CmdWaitEvent::OnEvent>(this); }

 private:
  void OnEvent(const T&) {
    // Reporting may dispose this wait; it is freed only after we return.
    RetireScope scope;
    if (!executorOrNull_ || completed_) return;
    completed_ = true;
    executorOrNull_->ValidateCompletion();
    EventManager::Unsubscribe<&CmdWaitEvent::OnEvent>(this);
  }

  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
};

}  // namespace tc
