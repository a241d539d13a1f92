#pragma once

#include <cstdint>
#include <memory>

#include "events/EventManager.h"
#include "runtime/TimerInfo.h"
#include "runtime/TimerType.h"

namespace tc {

// Registers a timer record on a clock; answered by the clock service.
struct SyncAddTimer : Request {
  TimerType timerType = TimerType::EngineGraphic;
  int64_t duration = 0;
  // Already run; negative delays the start.
  int64_t elapsedTime = 0;
  TimerInfo::CompleteCallback onComplete;
  TimerInfo::UpdateCallback onUpdate;
  std::shared_ptr<TimerInfo> timerInfo;
};

// The handle through which code times things on a clock. Nothing runs at creation: updates run
// on every advance of the clock, the completion once, after the updates of the advance that
// reaches the end. A completed timer keeps updating until disposed; destroying the handle
// disposes it. Without a clock service the handle holds nothing and nothing ever fires.
class Timer {
 public:
  using CompleteCallback = TimerInfo::CompleteCallback;
  using UpdateCallback = TimerInfo::UpdateCallback;

  Timer(TimerType type, int64_t duration, CompleteCallback onComplete,
        UpdateCallback onUpdate = nullptr)
      : Timer(type, duration, 0, std::move(onComplete), std::move(onUpdate)) {}
  Timer(TimerType type, int64_t duration, int64_t elapsedTime, CompleteCallback onComplete,
        UpdateCallback onUpdate);
  // A ticker without end: its elapsed time grows with the clock.
  Timer(TimerType type, UpdateCallback onUpdate)
      : Timer(type, 0, 0, nullptr, std::move(onUpdate)) {}

  ~Timer() { Dispose(); }
  Timer(Timer&& other) noexcept = default;
  Timer& operator=(Timer&& other) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Safe to call any number of times.
  void Dispose();

  bool HasRecord() const { return static_cast<bool>(timerInfo_); }
  TimerInfo* Info() const { return timerInfo_.get(); }

  // Readings of the record; only meaningful while the handle holds one.
  int64_t ElapsedTime() const { return timerInfo_ ? timerInfo_->ElapsedTime() : 0; }
  int64_t EstimatedTime() const { return timerInfo_ ? timerInfo_->EstimatedTime() : 0; }
  int64_t Duration() const { return timerInfo_ ? timerInfo_->Duration() : 0; }
  float Progress() const { return timerInfo_ ? timerInfo_->Progress() : 0.f; }
  float InverseProgress() const { return timerInfo_ ? timerInfo_->InverseProgress() : 0.f; }

 private:
  std::shared_ptr<TimerInfo> timerInfo_;
};

}  // namespace tc
