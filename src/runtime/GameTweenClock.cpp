/*
 * Builds one tween clock per timer type on first use and keeps it until the program ends; each
 * clock reads its time through a SyncCurrentTime request on the bus.
 */
#include "runtime/GameTweenClock.h"

#include <array>
#include <memory>

#include "events/EventManager.h"
#include "runtime/GlobalTimer.h"

namespace tc {

platform::TweenClock& GameTweenClock(TimerType type) {
  static std::array<std::unique_ptr<platform::TweenClock>, static_cast<size_t>(TimerType::TimerMax)>
      clocks;
  auto index = static_cast<size_t>(type);
  if (index >= clocks.size()) index = static_cast<size_t>(TimerType::GameGraphic);
  if (!clocks[index]) {
    // Taken from the corrected index, so a fallback clock asks for GameGraphic's time, not the
    // out-of-range type's.
    const auto t = static_cast<TimerType>(index);
    clocks[index] = std::make_unique<platform::TweenClock>([t] {
      SyncCurrentTime request;
      request.timerType = t;
      return EventManager::SyncBroadcast(request).time;
    });
  }
  return *clocks[index];
}

}  // namespace tc
