/*
 * Holds a flow until at least one of four game clocks is unpaused. Execute subscribes to pause
 * changes and then checks the clocks; each later event repeats the check until MarkComplete ends
 * the wait.
 */
#include "runtime/CmdWaitGameTimeRuns.h"

#include "events/EventManager.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"
#include "runtime/GlobalTimer.h"

namespace tc {

CmdWaitGameTimeRuns::~CmdWaitGameTimeRuns() {
  EventManager::Unsubscribe<&CmdWaitGameTimeRuns::OnGamePauseStateChanged>(this);
}

// One running clock is enough: with GameLogic running and the other three paused, the second query
// returns true.
bool CmdWaitGameTimeRuns::GameTimeRuns() {
  for (TimerType type : {TimerType::GameGraphic, TimerType::GameLogic,
                         TimerType::GameChoreographyGraphic, TimerType::GameChoreographyLogic}) {
    SyncGamePaused paused;
    paused.timerType = type;
    if (!EventManager::SyncBroadcast(paused).paused) return true;
  }
  return false;
}

void CmdWaitGameTimeRuns::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  // Subscribed before the check, so a change between the two is not missed.
  EventManager::Subscribe<&CmdWaitGameTimeRuns::OnGamePauseStateChanged>(this);
  if (GameTimeRuns()) MarkComplete();
}

void CmdWaitGameTimeRuns::Dispose() {
  EventManager::Unsubscribe<&CmdWaitGameTimeRuns::OnGamePauseStateChanged>(this);
  executorOrNull_ = nullptr;
}

void CmdWaitGameTimeRuns::OnGamePauseStateChanged(const EvGamePauseStateChanged&) {
  // The event only prompts a new query; if all four clocks are still paused, the wait goes on.
  if (completed_ || !GameTimeRuns()) return;
  // Reporting may dispose this command; it is freed only after we return.
  RetireScope scope;
  MarkComplete();
}

void CmdWaitGameTimeRuns::MarkComplete() {
  completed_ = true;
  EventManager::Unsubscribe<&CmdWaitGameTimeRuns::OnGamePauseStateChanged>(this);
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

}  // namespace tc
