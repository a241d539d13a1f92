#include "runtime/CmdWaitLockMode.h"

#include "events/EventManager.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"
#include "runtime/GlobalCache.h"

namespace tc {

CmdWaitLockMode::~CmdWaitLockMode() { EventManager::Unsubscribe<&CmdWaitLockMode::OnLockChanged>(this); }

void CmdWaitLockMode::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  // Subscribe before asking, so a change announced meanwhile is not missed.
  EventManager::Subscribe<&CmdWaitLockMode::OnLockChanged>(this);
  SyncModeState state;
  state.mode = mode_;
  if (EventManager::SyncBroadcast(state).enabled == enabled_) MarkComplete();
}

void CmdWaitLockMode::Dispose() {
  EventManager::Unsubscribe<&CmdWaitLockMode::OnLockChanged>(this);
  executorOrNull_ = nullptr;
}

void CmdWaitLockMode::OnLockChanged(const EvModeChanged& ev) {
  if (ev.mode != mode_ || ev.enabled != enabled_) return;
  // Reporting may dispose this command; it is freed only after we return.
  RetireScope scope;
  MarkComplete();
}

void CmdWaitLockMode::MarkComplete() {
  completed_ = true;
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

}  // namespace tc
