#pragma once

#include "runtime/ICommand.h"

namespace tc {

struct EvGamePauseStateChanged;

// Waits while every game clock stands still (a window that pauses the game is up); completes
// at once when one of them runs. Game time promoted meanwhile would be lost.
class CmdWaitGameTimeRuns : public ICommand {
 public:
  CmdWaitGameTimeRuns() = default;
  ~CmdWaitGameTimeRuns() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

  static bool GameTimeRuns();

 private:
  void OnGamePauseStateChanged(const EvGamePauseStateChanged& ev);
  void MarkComplete();

  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
};

}  // namespace tc
