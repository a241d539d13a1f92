#include "runtime/Executor.h"

#include "runtime/CommandReaper.h"

namespace tc {

Executor::Executor(std::string debugName) : debugName_(std::move(debugName)) {}

Executor::~Executor() { ClearCommands(); }

void Executor::AddCommand(CommandPtr command) {
  if (!command) return;
  RetireScope scope;
  commands_.push_back(std::move(command));
  StartNext();
}

void Executor::ValidateCompletion() {
  RetireScope scope;
  if (current_ && current_->Completed()) {
    CommandPtr done = std::move(current_);
    {
      // Nothing starts while the finished command releases what it held.
      ++suspended_;
      struct Resume {
        int& n;
        ~Resume() { --n; }
      } resume{suspended_};
      done->Dispose();
    }
    CommandReaper::Retire(std::move(done));
  }
  StartNext();
}

void Executor::ClearCommands() {
  RetireScope scope;
  std::deque<CommandPtr> queued;
  queued.swap(commands_);
  CommandPtr current = std::move(current_);
  for (auto& command : queued) {
    command->Dispose();
    CommandReaper::Retire(std::move(command));
  }
  if (current) {
    current->Dispose();
    CommandReaper::Retire(std::move(current));
  }
}

void Executor::StartNext() {
  // An outer call of this executor is already looping; it picks the next command up.
  if (looping_ || suspended_ > 0) return;
  looping_ = true;
  struct Stop {
    bool& flag;
    ~Stop() { flag = false; }
  } stop{looping_};
  while (!current_ && !commands_.empty()) {
    current_ = std::move(commands_.front());
    commands_.pop_front();
    current_->Execute(*this);
  }
}

}  // namespace tc
