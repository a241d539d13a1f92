#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "runtime/GlobalTimer.h"

namespace tc {

// One timer registered on a clock: a span from start to end in that clock's milliseconds (end
// -1: no end) with an optional completion and an optional per-advance update. Made by the clock;
// whoever asked for it disposes it.
class TimerInfo {
 public:
  using CompleteCallback = GlobalTimer::CompleteCallback;
  using UpdateCallback = GlobalTimer::UpdateCallback;

  TimerInfo(GlobalTimer::Timer* timer, CompleteCallback onCompleteOrNull,
            UpdateCallback onUpdateOrNull, int64_t startTime, int64_t endTime)
      : timer_(timer),
        startTime_(startTime),
        endTime_(endTime),
        onCompleteOrNull_(std::move(onCompleteOrNull)),
        onUpdateOrNull_(std::move(onUpdateOrNull)) {}
  TimerInfo(const TimerInfo&) = delete;
  TimerInfo& operator=(const TimerInfo&) = delete;

  // Runs the update callback, if any, with this record.
  void OnUpdate() {
    if (HasUpdate()) onUpdateOrNull_(*this);
  }

  int64_t ElapsedTime() const { return std::max<int64_t>(0, Reading() - startTime_); }
  int64_t EstimatedTime() const { return std::max<int64_t>(0, endTime_ - Reading()); }
  int64_t Duration() const { return endTime_ - startTime_; }
  float Progress() const;
  float InverseProgress() const;

  int64_t StartTime() const { return startTime_; }
  int64_t EndTime() const { return endTime_; }
  bool HasCompletion() const { return !cleared_ && static_cast<bool>(onCompleteOrNull_); }
  bool HasUpdate() const { return !cleared_ && static_cast<bool>(onUpdateOrNull_); }
  // The clock holding the record; null once it was removed.
  GlobalTimer::Timer* Clock() const { return timer_; }

  // Leaves the clock: no callback runs any more. Again, nothing.
  void Dispose();

 private:
  friend class GlobalTimer::Timer;

  int64_t Reading() const { return timer_ ? timer_->CurrentTime() : startTime_; }
  // Runs the completion once; it is cleared before it runs, so it cannot run twice even if it
  // advances its own clock.
  void Complete();
  void ReleaseCallbacks();

  GlobalTimer::Timer* timer_;
  int64_t startTime_;
  int64_t endTime_;
  CompleteCallback onCompleteOrNull_;
  UpdateCallback onUpdateOrNull_;
  // Callbacks count as gone; the callables themselves are freed once no advance is running.
  bool cleared_ = false;
};

}  // namespace tc
