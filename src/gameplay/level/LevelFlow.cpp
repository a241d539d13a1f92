#include "gameplay/level/LevelFlow.h"

#include "gameplay/field/Choreography.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"

namespace tc {

CmdShowNotice::~CmdShowNotice() { Unsubscribe(); }

void CmdShowNotice::Execute(Executor& executor) {
  executorOrNull_ = &executor;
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

void CmdShowNotice::OnBonusAnimationComplete(const EvBonusAnimationComplete&) {
  RetireScope scope;
  Complete();
}

void CmdShowNotice::OnWindowDestroyed(const EvWindowDestroyed& ev) {
  if (ev.window != windowOrNull_) return;
  RetireScope scope;
  Complete();
}

void CmdShowNotice::Complete() {
  if (completed_) return;
  completed_ = true;
  Unsubscribe();
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

void CmdShowNotice::Dispose() { Unsubscribe(); }

void CmdShowNotice::Unsubscribe() {
  EventManager::Unsubscribe<&CmdShowNotice::OnBonusAnimationComplete>(this);
  EventManager::Unsubscribe<&CmdShowNotice::OnWindowDestroyed>(this);
  windowOrNull_ = nullptr;
}

CmdTileBonus::~CmdTileBonus() { Unsubscribe(); }

void CmdTileBonus::Execute(Executor& executor) {
  lightningCount_ = 0;
  SyncLightning request(MatchReason::TileBonus);
  EventManager::SyncBroadcast(request);
  if (request.executed && !SkipChoreographies()) {
    EventManager::Subscribe<&CmdTileBonus::OnLightningComplete>(this);
    EventManager::Subscribe<&CmdTileBonus::OnSpeedUpBonusEffect>(this);
    executorOrNull_ = &executor;
    return;
  }
  // Without a run no pair was left; when skipping, the run ended inside the request.
  completed_ = true;
  executor.ValidateCompletion();
}

void CmdTileBonus::OnSpeedUpBonusEffect(const EvSpeedUpBonusEffect&) {
  SyncLightning request(MatchReason::TileBonus);
  if (EventManager::SyncBroadcast(request).executed) ++lightningCount_;
}

void CmdTileBonus::OnLightningComplete(const EvLightningComplete& ev) {
  --lightningCount_;
  if (lightningCount_ >= 0 || ev.reason != MatchReason::TileBonus || !executorOrNull_) return;
  RetireScope scope;
  completed_ = true;
  Unsubscribe();
  executorOrNull_->ValidateCompletion();
}

void CmdTileBonus::Dispose() { Unsubscribe(); }

void CmdTileBonus::Unsubscribe() {
  EventManager::Unsubscribe<&CmdTileBonus::OnLightningComplete>(this);
  EventManager::Unsubscribe<&CmdTileBonus::OnSpeedUpBonusEffect>(this);
}

}  // namespace tc
