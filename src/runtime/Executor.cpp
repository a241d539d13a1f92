#include "runtime/Executor.h"

#include "runtime/CommandReaper.h"

namespace tc {

Executor::Executor(std::string debugName) : debugName_(std::move(debugName)) {}

Executor::~Executor() { ClearCommands(); }

void Executor::AddCommand(CommandPtr command) {
  if (!command) return;
  RetireScope scope;
  // A queue that never runs dry would otherwise keep every slot it has passed.
  if (head_ >= 32 && head_ * 2 >= commands_.size()) {
    commands_.erase(commands_.begin(), commands_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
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
  std::vector<CommandPtr> queued;
  queued.swap(commands_);
  const size_t head = head_;
  head_ = 0;
  CommandPtr current = std::move(current_);
  for (size_t i = head; i < queued.size(); ++i) {
    queued[i]->Dispose();
    CommandReaper::Retire(std::move(queued[i]));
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
  while (!current_ && head_ < commands_.size()) {
    current_ = std::move(commands_[head_++]);
    if (head_ == commands_.size()) {
      commands_.clear();
      head_ = 0;
    }
    current_->Execute(*this);
  }
}

}  // namespace tc
