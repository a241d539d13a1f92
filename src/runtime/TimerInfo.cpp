/*
 * Turns a timer record's times into fractions of its span, and runs or drops its callbacks.
 */
#include "runtime/TimerInfo.h"

#include <algorithm>

namespace tc {

float TimerInfo::Progress() const {
  const int64_t span = endTime_ - startTime_;
  // A span below 1 counts as finished, which also keeps the division away from zero.
  if (span < 1) return 1.f;
  return std::min(1.f, static_cast<float>(ElapsedTime()) / static_cast<float>(span));
}

float TimerInfo::InverseProgress() const {
  const int64_t span = endTime_ - startTime_;
  if (span < 1) return 0.f;
  return std::max(0.f, static_cast<float>(EstimatedTime()) / static_cast<float>(span));
}

void TimerInfo::Dispose() {
  if (timer_) timer_->RemoveTimer(*this);
}

void TimerInfo::Complete() {
  if (!HasCompletion()) return;
  // The callback runs from a local with the member already cleared, so a ReleaseCallbacks reached
  // from inside it cannot destroy it while it runs.
  CompleteCallback complete = std::move(onCompleteOrNull_);
  onCompleteOrNull_ = nullptr;
  complete();
}

void TimerInfo::ReleaseCallbacks() {
  cleared_ = true;
  onCompleteOrNull_ = nullptr;
  onUpdateOrNull_ = nullptr;
}

}  // namespace tc
