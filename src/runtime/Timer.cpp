#include "runtime/Timer.h"

namespace tc {

Timer::Timer(TimerType type, int64_t duration, int64_t elapsedTime, CompleteCallback onComplete,
             UpdateCallback onUpdate) {
  SyncAddTimer request;
  request.timerType = type;
  request.duration = duration;
  request.elapsedTime = elapsedTime;
  request.onComplete = std::move(onComplete);
  request.onUpdate = std::move(onUpdate);
  timerInfo_ = std::move(EventManager::SyncBroadcast(request).timerInfo);
}

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    Dispose();
    timerInfo_ = std::move(other.timerInfo_);
  }
  return *this;
}

void Timer::Dispose() {
  if (!timerInfo_) return;
  // Forget the record before it leaves its clock, so a callback reached from there finds the
  // handle already empty.
  std::shared_ptr<TimerInfo> record = std::move(timerInfo_);
  timerInfo_.reset();
  record->Dispose();
}

}  // namespace tc
