#pragma once

#include "events/EventManager.h"
#include "runtime/Executor.h"
#include "runtime/ICommand.h"

namespace tc {

// Broadcasts a notification at its turn in a flow, as it was when the flow was built.
class CmdEvent {
 public:
  template <NotificationPayload T>
  static CommandPtr Broadcast(T ev) {
    return std::make_unique<CmdBroadcastEvent<T>>(std::move(ev));
  }

 private:
  template <NotificationPayload T>
  class CmdBroadcastEvent : public ICommand {
   public:
    explicit CmdBroadcastEvent(T ev) : ev_(std::move(ev)) {}
    void Execute(Executor& executor) override {
      EventManager::Broadcast<T>(ev_);
      completed_ = true;
      executor.ValidateCompletion();
    }
    bool Completed() const override { return completed_; }
    void Dispose() override {}

   private:
    T ev_;
    bool completed_ = false;
  };
};

}  // namespace tc
