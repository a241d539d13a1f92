/*
 * Commands that hold up a flow until something on the event bus finishes. Execute remembers the
 * executor, starts the outside work and subscribes; a handler then calls Complete, which
 * unsubscribes through StopWaiting and asks the executor to check completion.
 */
#include "gameplay/level/LevelFlow.h"

#include "runtime/Choreography.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"

namespace tc {

void CmdWaiting::Complete() {
  // Declared first so that it outlives every step below, including ValidateCompletion, after which
  // the executor may drop this command.
  RetireScope scope;
  if (completed_) return;
  // Set before the executor is told, so that it finds the command completed and a repeated event
  // returns early.
  completed_ = true;
  StopWaiting();
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

void CmdShowNotice::Execute(Executor& executor) {
  Begin(executor);
  SyncOpenWindow request;
  request.id = id_;
  Window* window = EventManager::SyncBroadcast(request).window;
  if (!window || !window->IsAlive()) {
    Complete();
    return;
  }
  windowOrNull_ = window;
  EventManager::Subscribe<&CmdShowNotice::OnBonusAnimationComplete>(this);
  EventManager::Subscribe<&CmdShowNotice::OnWindowDestroyed>(this);
}

void CmdShowNotice::OnBonusAnimationComplete(const EvBonusAnimationComplete&) { Complete(); }

void CmdShowNotice::OnWindowDestroyed(const EvWindowDestroyed& ev) {
  // Windows other than the opened one may close without ending the wait.
  if (ev.window == windowOrNull_) Complete();
}

void CmdShowNotice::StopWaiting() {
  EventManager::Unsubscribe<&CmdShowNotice::OnBonusAnimationComplete>(this);
  EventManager::Unsubscribe<&CmdShowNotice::OnWindowDestroyed>(this);
  windowOrNull_ = nullptr;
}

void CmdTileBonus::Execute(Executor& executor) {
  Begin(executor);
  // Counts the runs beyond the first, so the bonus ends when it drops below zero. Two taps make it
  // 2, and three endings take it to 1, 0 and -1, the last one completing.
  lightningCount_ = 0;
  SyncLightning request(MatchReason::TileBonus);
  EventManager::SyncBroadcast(request);
  if (request.executed && !SkipChoreographies()) {
    waiting_ = true;
    EventManager::Subscribe<&CmdTileBonus::OnLightningComplete>(this);
    EventManager::Subscribe<&CmdTileBonus::OnSpeedUpBonusEffect>(this);
    return;
  }
  // Without a run no pair was left; when skipping, the run ended inside the request.
  Complete();
}

void CmdTileBonus::OnSpeedUpBonusEffect(const EvSpeedUpBonusEffect&) {
  SyncLightning request(MatchReason::TileBonus);
  if (EventManager::SyncBroadcast(request).executed) ++lightningCount_;
}

void CmdTileBonus::OnLightningComplete(const EvLightningComplete& ev) {
  --lightningCount_;
  if (lightningCount_ >= 0 || ev.reason != MatchReason::TileBonus || !waiting_) return;
  Complete();
}

void CmdTileBonus::StopWaiting() {
  waiting_ = false;
  EventManager::Unsubscribe<&CmdTileBonus::OnLightningComplete>(this);
  EventManager::Unsubscribe<&CmdTileBonus::OnSpeedUpBonusEffect>(this);
}

}  // namespace tc
