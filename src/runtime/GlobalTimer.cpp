#include "runtime/GlobalTimer.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/engine/DeviceClock.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "runtime/Format.h"
#include "runtime/Timer.h"
#include "runtime/TimerInfo.h"

namespace tc {

// ---- one clock ----

GlobalTimer::Timer::~Timer() {
  // Handles may outlive the service; they must find their record detached, and a callback that
  // holds its own handle must not keep the record alive for ever.
  for (auto& record : timers_) {
    record->timer_ = nullptr;
    record->ReleaseCallbacks();
  }
  for (auto& record : removedDuringWalk_) record->ReleaseCallbacks();
}

void GlobalTimer::Timer::Init(int64_t time) {
  currentTime_ = time;
  for (auto& record : timers_) {
    record->timer_ = nullptr;
    record->ReleaseCallbacks();
  }
  timers_.clear();
  pauseCounter_ = 0;
  timeDelta_ = 0;
}

void GlobalTimer::Timer::OnUpdate(int64_t time, int64_t delay) {
  if (pauseCounter_ > 0) return;
  Advance(time, delay);
  FireDue();
}

void GlobalTimer::Timer::Advance(int64_t time, int64_t delay) {
  timeDelta_ -= delay;
  currentTime_ = time - timeDelta_;
}

void GlobalTimer::Timer::FireDue() {
  ++walking_;
  struct EndOfWalk {
    Timer& clock;
    ~EndOfWalk() { clock.EndWalk(); }
  } endOfWalk{*this};

  // The count is read again every step: callbacks may add or remove records.
  for (size_t i = 0; i < timers_.size(); ++i) {
    TimerInfo* record = timers_[i].get();
    record->OnUpdate();
    if (record->endTime_ != -1 && currentTime_ >= record->endTime_ && record->HasCompletion()) {
      timersToComplete_.push_back(record);
    }
  }

  // A completion may advance this clock again (a promotion), which collects into the shared
  // list: walk a list of our own. Its buffer goes back afterwards, so steady advances do not
  // allocate.
  std::vector<TimerInfo*> due = std::move(timersToComplete_);
  timersToComplete_.clear();
  for (TimerInfo* record : due) record->Complete();
  due.clear();
  if (timersToComplete_.empty() && timersToComplete_.capacity() < due.capacity()) {
    timersToComplete_.swap(due);
  }
}

std::optional<int64_t> GlobalTimer::Timer::NextDue() const {
  std::optional<int64_t> next;
  for (const auto& record : timers_) {
    if (record->endTime_ == -1 || !record->HasCompletion()) continue;
    if (!next || record->endTime_ < *next) next = record->endTime_;
  }
  return next;
}

void GlobalTimer::Timer::EndWalk() {
  if (--walking_ > 0) return;
  // Free the parked records one by one: freeing a callback may dispose other records, which
  // are removed at once now that no walk is running.
  while (!removedDuringWalk_.empty()) {
    std::shared_ptr<TimerInfo> record = std::move(removedDuringWalk_.back());
    removedDuringWalk_.pop_back();
    record->ReleaseCallbacks();
  }
}

std::optional<bool> GlobalTimer::Timer::ToggleTimer(bool enabled, int64_t time) {
  const int32_t old = pauseCounter_;
  pauseCounter_ = enabled ? std::max(0, old - 1) : old + 1;
  if ((old > 0) == (pauseCounter_ > 0)) return std::nullopt;
  // Resumed: carry on from the reading at which the clock froze.
  if (pauseCounter_ == 0) timeDelta_ = time - currentTime_;
  return pauseCounter_ > 0;
}

std::shared_ptr<TimerInfo> GlobalTimer::Timer::AddTimer(int64_t duration, int64_t elapsedTime,
                                                        CompleteCallback onComplete,
                                                        UpdateCallback onUpdate) {
  const int64_t now = currentTime_;
  const int64_t end = onComplete ? now + duration - elapsedTime : -1;
  auto record = std::make_shared<TimerInfo>(this, std::move(onComplete), std::move(onUpdate),
                                            now - elapsedTime, end);
  timers_.push_back(record);
  return record;
}

void GlobalTimer::Timer::RemoveTimer(TimerInfo& record) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const auto& held) { return held.get() == &record; });
  if (it == timers_.end()) return;
  std::shared_ptr<TimerInfo> held = std::move(*it);
  timers_.erase(it);
  held->timer_ = nullptr;
  if (walking_ > 0) {
    // Its callback may be the one running; free it when the walk is over.
    held->cleared_ = true;
    removedDuringWalk_.push_back(std::move(held));
  } else {
    held->ReleaseCallbacks();
  }
}

// ---- the service ----

GlobalTimer::GlobalTimer() {
  constexpr int32_t kCount = static_cast<int32_t>(TimerType::TimerMax) + 1;
  states_.reserve(kCount);
  for (int32_t i = 0; i < kCount; ++i) {
    states_.push_back(std::make_unique<Timer>(static_cast<TimerType>(i)));
  }
  const int64_t real = GetRealTime();
  const int64_t server = GetRealTime() + serverTimeOffset_;
  const int64_t engine = GetEngineTime();
  for (auto& clock : states_) {
    switch (clock->Type()) {
      case TimerType::RealLogic: clock->Init(real); break;
      case TimerType::ServerLogic: clock->Init(server); break;
      default: clock->Init(engine); break;
    }
  }

  EventManager::Subscribe<&GlobalTimer::OnUpdate>(this);
  EventManager::Subscribe<&GlobalTimer::OnFixedUpdate>(this);
  EventManager::Subscribe<&GlobalTimer::OnToggleGameTimer>(this);
  EventManager::Subscribe<&GlobalTimer::OnSyncAddTimer>(this);
  EventManager::Subscribe<&GlobalTimer::OnSyncGamePaused>(this);
  EventManager::Subscribe<&GlobalTimer::OnPromoteGameTime>(this);
  EventManager::Subscribe<&GlobalTimer::OnSyncCurrentTime>(this);
  EventManager::Subscribe<&GlobalTimer::OnSyncServerTimeInitialized>(this);
  subscribed_ = true;

  serverTimeSourceOrNull_ = &IServerTimeSource::Current();
  serverTimeSourceOrNull_->AddListener(*this);
  RequestServerTime();
}

GlobalTimer::~GlobalTimer() { Dispose(); }

void GlobalTimer::Dispose() {
  if (subscribed_) {
    EventManager::Unsubscribe<&GlobalTimer::OnUpdate>(this);
    EventManager::Unsubscribe<&GlobalTimer::OnFixedUpdate>(this);
    EventManager::Unsubscribe<&GlobalTimer::OnToggleGameTimer>(this);
    EventManager::Unsubscribe<&GlobalTimer::OnSyncAddTimer>(this);
    EventManager::Unsubscribe<&GlobalTimer::OnSyncGamePaused>(this);
    EventManager::Unsubscribe<&GlobalTimer::OnPromoteGameTime>(this);
    EventManager::Unsubscribe<&GlobalTimer::OnSyncCurrentTime>(this);
    EventManager::Unsubscribe<&GlobalTimer::OnSyncServerTimeInitialized>(this);
    subscribed_ = false;
  }
  if (serverTimeSourceOrNull_) {
    serverTimeSourceOrNull_->RemoveListener(*this);
    serverTimeSourceOrNull_ = nullptr;
  }
  if (retryOrNull_) {
    retryOrNull_->Dispose();
    retryOrNull_.reset();
  }
}

int64_t GlobalTimer::GetEngineTime() {
  return static_cast<int64_t>(platform::Time::time * 1000.f);
}

int64_t GlobalTimer::GetRealTime() {
  const auto& clock = platform::IDeviceClock::Current();
  const int64_t local = clock.LocalNowMs();
  return local / 1000 * 1000 - clock.UtcOffsetMs(local);
}

GlobalTimer::Timer& GlobalTimer::FindTimerByType(TimerType type) {
  for (auto& clock : states_) {
    if (clock->Type() == type) return *clock;
  }
  platform::Log::Warning(Format("Timer state not found for {0}", type));
  states_.push_back(std::make_unique<Timer>(type));
  return *states_.back();
}

void GlobalTimer::UpdateClock(TimerType type, int64_t time, int64_t delay) {
  FindTimerByType(type).OnUpdate(time, delay);
}

void GlobalTimer::OnUpdate(const EvUpdate&) {
  const int64_t t = GetEngineTime();
  UpdateClock(TimerType::EngineGraphic, t, 0);
  UpdateClock(TimerType::GameGraphic, t, 0);
  UpdateClock(TimerType::GameChoreographyGraphic, t, 0);
}

void GlobalTimer::OnFixedUpdate(const EvFixedUpdate&) {
  // One reading of the device clock for both: it costs a few zone look-ups every step.
  const int64_t real = GetRealTime();
  UpdateClock(TimerType::RealLogic, real, 0);
  UpdateClock(TimerType::ServerLogic, real + serverTimeOffset_, 0);
  const int64_t t = GetEngineTime();
  UpdateClock(TimerType::EngineLogic, t, 0);
  UpdateClock(TimerType::GameLogic, t, 0);
  UpdateClock(TimerType::GameChoreographyLogic, t, 0);
}

void GlobalTimer::ToggleTimer(TimerType type, bool enabled, int64_t time,
                              std::map<TimerType, bool>& paused) {
  if (auto changed = FindTimerByType(type).ToggleTimer(enabled, time)) paused[type] = *changed;
}

void GlobalTimer::OnToggleGameTimer(const EvToggleGameTimer& ev) {
  std::map<TimerType, bool> paused;
  const int64_t t = GetEngineTime();
  if (ev.changeChoreographyState) {
    ToggleTimer(TimerType::GameChoreographyGraphic, ev.enabled, t, paused);
    ToggleTimer(TimerType::GameChoreographyLogic, ev.enabled, t, paused);
  }
  ToggleTimer(TimerType::GameGraphic, ev.enabled, t, paused);
  ToggleTimer(TimerType::GameLogic, ev.enabled, t, paused);
  // Sent also when only a count changed (an empty map): listeners check the clocks themselves.
  EventManager::Broadcast(EvGamePauseStateChanged{std::move(paused)});
}

void GlobalTimer::OnPromoteGameTime(const EvPromoteGameTime& ev) {
  static constexpr TimerType kGameClocks[] = {TimerType::GameGraphic, TimerType::GameLogic,
                                              TimerType::GameChoreographyGraphic,
                                              TimerType::GameChoreographyLogic};
  const int64_t t = GetEngineTime();
  if (ev.delay <= 0) {
    for (TimerType type : kGameClocks) UpdateClock(type, t, ev.delay);
    return;
  }
  // In slices that end where a record falls due, so that what falls due first fires first and
  // sees the clocks as they were then: a level timer running out mid-way opens its window
  // (which pauses the clocks) before the rest of the delay could pass, as it would have while
  // the time ran. Every slice is at least a millisecond, so the loop always ends.
  // All the running clocks move before any of them fires: what fires may stop the others.
  int64_t left = ev.delay;
  while (left > 0) {
    int64_t step = left;
    Timer* running[std::size(kGameClocks)] = {};
    size_t count = 0;
    for (TimerType type : kGameClocks) {
      Timer& clock = FindTimerByType(type);
      if (clock.Pause()) continue;
      running[count++] = &clock;
      if (const auto due = clock.NextDue()) {
        step = std::min(step, std::max<int64_t>(1, *due - clock.ReadingAt(t)));
      }
    }
    if (count == 0) return;
    for (size_t i = 0; i < count; ++i) running[i]->Advance(t, step);
    for (size_t i = 0; i < count; ++i) {
      if (!running[i]->Pause()) running[i]->FireDue();
    }
    left -= step;
  }
}

void GlobalTimer::OnSyncAddTimer(SyncAddTimer& request) {
  request.timerInfo = FindTimerByType(request.timerType)
                          .AddTimer(request.duration, request.elapsedTime, request.onComplete,
                                    request.onUpdate);
}

void GlobalTimer::OnSyncCurrentTime(SyncCurrentTime& request) {
  request.time = FindTimerByType(request.timerType).CurrentTime();
}

void GlobalTimer::OnSyncGamePaused(SyncGamePaused& request) {
  request.paused = FindTimerByType(request.timerType).Pause();
}

void GlobalTimer::OnSyncServerTimeInitialized(SyncServerTimeInitialized& request) {
  request.initialized = serverTimeInitialized_;
  request.succeeded = serverTimeSucceeded_;
}

void GlobalTimer::RequestServerTime() {
  if (serverTimeSourceOrNull_) serverTimeSourceOrNull_->RequestServerTime();
}

void GlobalTimer::OnServerTimeRequestSuccess(int64_t serverTimeMs) {
  platform::Log::Debug("Server time is: " + std::to_string(serverTimeMs));
  serverTimeOffset_ = serverTimeMs - GetRealTime();
  serverTimeInitialized_ = true;
  serverTimeSucceeded_ = true;
  if (retryOrNull_) {
    retryOrNull_->Dispose();
    retryOrNull_.reset();
  }
}

void GlobalTimer::OnServerTimeRequestFailed(std::string_view message) {
  platform::Log::Error("Server failed to retrieve with error: " + std::string(message));
  // Callers waiting for an answer may go on; whether it succeeded they ask separately. A late
  // failure does not throw away a server time already known.
  serverTimeInitialized_ = true;
  if (serverTimeSucceeded_) return;
  serverTimeOffset_ = 0;
  if (retryOrNull_) return;
  retryOrNull_ = FindTimerByType(TimerType::EngineLogic)
                     .AddTimer(kServerTimeRetryMs, 0, [this] {
                       retryOrNull_->Dispose();
                       retryOrNull_.reset();
                       RequestServerTime();
                     }, nullptr);
}

}  // namespace tc
