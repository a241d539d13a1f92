#pragma once

#include <cstdint>
#include <optional>

#include "runtime/ICommand.h"
#include "runtime/Timer.h"
#include "runtime/TimerType.h"

namespace tc {

// Waits a number of milliseconds on one clock: only time that passes on that clock counts, so
// a paused clock holds the pause. It never completes inside Execute; 0 ms or less completes at
// the clock's next advance.
class CmdPause : public ICommand {
 public:
  CmdPause(int64_t durationInMs, TimerType timerType)
      : durationInMs_(durationInMs), timerType_(timerType) {}

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override { timerOrNull_.reset(); }

 private:
  void OnComplete();

  int64_t durationInMs_;
  TimerType timerType_;
  Executor* executor_ = nullptr;
  std::optional<Timer> timerOrNull_;
  bool completed_ = false;
};

}  // namespace tc
