/*
 * Keeps the player's lives, the timer that gives them back and the stretch of unlimited lives. The
 * constructor restores this state from saved values, charges a level that was cut short, and only
 * then subscribes to events. ValidateLifesForTime turns the saved end of the timer into lives
 * gained and hands the rest to ValidateTimer, which decides whether a timer has to run. The
 * balances live elsewhere: a life gained or lost here changes the cached count first and is then
 * announced by an event.
 */
#include "gameplay/profile/LifeSystem.h"

#include <algorithm>

#include "gameplay/field/FieldEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"

namespace tc {

namespace {

int32_t CountOf(ConsumableType type) {
  SyncConsumable r;
  r.type = type;
  return EventManager::SyncBroadcast(r).count;
}

const TransactionInfo kLifeTimer(PlayerDataUpdateReason::EventReward,
                                 PlayerDataUpdateLocation::LifeTimer);
const TransactionInfo kLevelFailed(PlayerDataUpdateReason::LevelFailed,
                                   PlayerDataUpdateLocation::FailedScreen);

}  // namespace

template <auto Method>
void LifeSystem::Listen() {
  EventManager::Subscribe<Method>(this);
  unsubscribe_.push_back([this] { EventManager::Unsubscribe<Method>(this); });
}

LifeSystem::LifeSystem(const GameConfig& gameConfig) : gameConfig_(gameConfig) {
  if (gameConfig.lifeGenerationPeriodInSeconds > 0) {
    periodMs_ = static_cast<int64_t>(gameConfig.lifeGenerationPeriodInSeconds) * 1000;
  } else {
    // A period of 0 would restart the timer on every tick.
    LogUtils::LogErrorFormat("LifeSystem: lifeGenerationPeriodInSeconds {0} refused, {1} used",
                             gameConfig.lifeGenerationPeriodInSeconds,
                             kDefaultLifeGenerationPeriodInSeconds);
  }
  oneLifeMaxUp_ = CountOf(ConsumableType::MaxLife1);
  SyncUnlimitedLivesSavedState unlimited;
  unlimitedLives_ = EventManager::SyncBroadcast(unlimited).enabled;
  currentLivesCount_ = CountOf(ConsumableType::Life);
  SyncIsInLevelSavedState inLevel;
  if (!unlimitedLives_ && EventManager::SyncBroadcast(inLevel).isInLevel) {
    // The game ended during a level: that level is lost.
    SetCurrentLivesCount(currentLivesCount_ - 1);
    EventManager::Broadcast(
        EvSpendConsumable{ConsumableType::Life, 1, 0, kLevelFailed, nullptr, false});
  }
  SetIsInLevel(false);
  ValidateLifesForTime();
  // Subscribed last, so that the events sent while the state is being restored don't come back to
  // these handlers.
  Listen<&LifeSystem::OnConsumableChanged>();
  Listen<&LifeSystem::OnLevelStarted>();
  Listen<&LifeSystem::OnCompleteLevel>();
  Listen<&LifeSystem::OnResetUnlimitedLives>();
  Listen<&LifeSystem::OnUpdateLives>();
  Listen<&LifeSystem::OnSyncUnlimitedLives>();
  Listen<&LifeSystem::OnSyncLifeTimer>();
  Listen<&LifeSystem::OnSyncLivesToRefill>();
  Listen<&LifeSystem::OnSyncRefillLifesTime>();
}

LifeSystem::~LifeSystem() { Dispose(); }

// Can run twice, since the destructor calls it again after an explicit call. The handlers go
// first, so no event can start a new timer during the teardown.
void LifeSystem::Dispose() {
  for (auto& off : unsubscribe_) off();
  unsubscribe_.clear();
  consumableHelper_.Reset();
  DisposeTimer();
}

int64_t LifeSystem::Now() {
  SyncCurrentTime now;
  now.timerType = TimerType::RealLogic;
  return EventManager::SyncBroadcast(now).time;
}

void LifeSystem::SetCurrentLivesCount(int32_t value) {
  if (value == currentLivesCount_) return;
  currentLivesCount_ = value;
  EventManager::Broadcast(EvCurrentLivesCountChanged{});
}

void LifeSystem::SetOneLifeMaxUp(int32_t value) {
  if (value == oneLifeMaxUp_) return;
  oneLifeMaxUp_ = value;
  EventManager::Broadcast(EvIapOneLifeUpMaxPurchase{});
}

void LifeSystem::SetIsInLevel(bool value) {
  isInLevel_ = value;
  EventManager::Broadcast(EvIsInLevelStateChanged{value});
}

// With a period of 300000 and a saved end 650000 ms ago, t is -650000 and b is -2 (division cuts
// toward zero), so up to 1 + 2 = 3 lives are due and the next is -650000 + 600000 + 300000 =
// 250000 ms away. Expired unlimited lives fall through to the same sum, so the time since their
// end counts too.
void LifeSystem::ValidateLifesForTime() {
  SyncLifeTimerSavedTime saved;
  // 64 bits: the game may stay closed for months.
  int64_t t = EventManager::SyncBroadcast(saved).savedTime - Now();
  // A finished timer whose saved end still lies ahead would otherwise never fire again.
  if (t > 0 && timerOrNull_ && timerOrNull_->EstimatedTime() == 0) DisposeTimer();
  if (t <= 0) {
    if (unlimitedLives_) {
      unlimitedLives_ = false;
      // The saved flag goes off too, keeping the saved end where it is.
      EventManager::Broadcast(EvLifeTimerStarted{false, t});
    }
  } else if (unlimitedLives_) {
    ValidateTimer(t);
    return;
  }
  // A saved end more than one period ahead is cut to one period, the longest wait for a single
  // life.
  t = std::min(t, periodMs_);
  if (t > 0) {
    ValidateTimer(t);
    return;
  }
  const int64_t b = t / periodMs_;
  const int64_t room = std::max<int64_t>(0, Cap() - currentLivesCount_);
  const auto gain = static_cast<int32_t>(std::clamp<int64_t>(1 - b, 0, room));
  if (gain >= 1) {
    SetCurrentLivesCount(currentLivesCount_ + gain);
    EventManager::Broadcast(EvAddConsumable{gain, 0, ConsumableType::Life, kLifeTimer});
    // Below the cap the old timer has to go, since ValidateTimer keeps a running one; at the cap
    // it is left for ValidateTimer to stop and announce.
    if (currentLivesCount_ < Cap()) DisposeTimer();
  }
  ValidateTimer(t - b * periodMs_ + periodMs_);
}

// A timer that is still needed keeps running and t is ignored, so call DisposeTimer first to
// change its length.
void LifeSystem::ValidateTimer(int64_t t) {
  if (timerOrNull_) {
    if (unlimitedLives_ || currentLivesCount_ < Cap()) return;
    DisposeTimer();
    EventManager::Broadcast(EvLifeTimerStarted{unlimitedLives_, periodMs_});
    EventManager::Broadcast(EvLifeTimerChanged{0});
    return;
  }
  if (!unlimitedLives_ && currentLivesCount_ >= Cap()) return;
  timerOrNull_.emplace(
      TimerType::RealLogic, t, 0,
      [this] {
        if (timerOrNull_) ValidateLifesForTime();
      },
      [](TimerInfo& info) { EventManager::Broadcast(EvLifeTimerChanged{info.EstimatedTime()}); });
  EventManager::Broadcast(EvLifeTimerStarted{unlimitedLives_, t});
  EventManager::Broadcast(EvLifeTimerChanged{t});
}

void LifeSystem::OnConsumableChanged(const EvConsumableChanged&) {
  SetCurrentLivesCount(CountOf(ConsumableType::Life));
  SetOneLifeMaxUp(CountOf(ConsumableType::MaxLife1));
  const int32_t minutes = CountOf(ConsumableType::UnlimitedLivesInMinutes);
  if (minutes <= 0) {
    ValidateTimer(periodMs_);
    return;
  }
  consumableHelper_.SpendConsumable(
      ConsumableType::UnlimitedLivesInMinutes, minutes,
      TransactionInfo(PlayerDataUpdateReason::UnlimitedLivesActivated,
                      PlayerDataUpdateLocation::LifeTimer),
      nullptr, [this, minutes] {
        StartUnlimitedLives(minutes);
        consumableHelper_.Reset();
      });
}

// Bought minutes add to unlimited time still running, 10 minutes left plus 30 giving 2400000 ms,
// but the rest of a life timer isn't carried over. So the remaining time is read before the flag
// changes, and the flag is set before ValidateTimer, which would refuse a timer at full lives.
void LifeSystem::StartUnlimitedLives(int32_t minutes) {
  const int64_t remaining = unlimitedLives_ && timerOrNull_ ? timerOrNull_->EstimatedTime() : 0;
  unlimitedLives_ = true;
  DisposeTimer();
  ValidateTimer(remaining + static_cast<int64_t>(minutes) * 60000);
  const int32_t diff = Cap() - currentLivesCount_;
  if (diff >= 1) {
    SetCurrentLivesCount(Cap());
    EventManager::Broadcast(EvAddConsumable{diff, 0, ConsumableType::Life, kLifeTimer});
  }
}

void LifeSystem::OnLevelStarted(const EvLevelStarted&) {
  if (!unlimitedLives_ && currentLivesCount_ >= Cap()) {
    EventManager::Broadcast(EvLifeTimerStarted{false, periodMs_});
  }
  SetIsInLevel(true);
}

void LifeSystem::OnCompleteLevel(const EvCompleteLevel& e) {
  if (e.failed && !unlimitedLives_) {
    SetCurrentLivesCount(currentLivesCount_ - 1);
    // Counts the display offsets still to be taken back; OnUpdateLives returns one per event.
    ++localDeltaLifeAdded_;
    EventManager::Broadcast(
        EvSpendConsumable{ConsumableType::Life, 1, 1, kLevelFailed, nullptr, false});
  }
  SetIsInLevel(false);
}

void LifeSystem::OnResetUnlimitedLives(const EvResetUnlimitedLives&) {
  unlimitedLives_ = false;
  DisposeTimer();
}

void LifeSystem::OnUpdateLives(const EvUpdateLives&) {
  if (localDeltaLifeAdded_ < 1) return;
  EventManager::Broadcast(EvUpdateLocalDelta{ConsumableType::Life, -1, {}});
  --localDeltaLifeAdded_;
}

void LifeSystem::OnSyncUnlimitedLives(SyncUnlimitedLives& r) { r.enabled = unlimitedLives_; }

void LifeSystem::OnSyncLifeTimer(SyncLifeTimer& r) { r.timeLeft = TimeLeft(); }

void LifeSystem::OnSyncLivesToRefill(SyncLivesToRefill& r) { r.count = Cap() - currentLivesCount_; }

// During a level the life at stake counts as missing too. With two lives missing outside a level,
// 100000 ms on the timer and a period of 300000, the answer is 100000 + 300000 = 400000. With
// unlimited lives or more lives than the cap, timeLeft is left untouched.
void LifeSystem::OnSyncRefillLifesTime(SyncRefillLifesTime& r) {
  if (unlimitedLives_) return;
  const int32_t missing = Cap() - currentLivesCount_;
  int64_t n = 0;
  if (missing > 0) {
    n = missing + (isInLevel_ ? 1 : 0);
  } else if (missing == 0 && isInLevel_) {
    n = 1;
  } else {
    return;
  }
  r.timeLeft = timerOrNull_ ? timerOrNull_->EstimatedTime() + (n - 1) * periodMs_ : n * periodMs_;
}

}  // namespace tc
