#include "platform/engine/DeviceClock.h"

#include <ctime>

namespace tc::platform {

namespace {

IDeviceClock* gCurrent = nullptr;

int64_t SystemUtcMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Whole seconds at or before ms (floor, so instants before 1970 land in the right second).
time_t FloorSeconds(int64_t ms) {
  int64_t s = ms / 1000;
  if (ms % 1000 < 0) --s;
  return static_cast<time_t>(s);
}

}  // namespace

IDeviceClock& IDeviceClock::Current() {
  static SystemDeviceClock system;
  return gCurrent ? *gCurrent : system;
}

IDeviceClock* IDeviceClock::SetCurrent(IDeviceClock* clock) {
  IDeviceClock* previous = gCurrent;
  gCurrent = clock;
  return previous;
}

SystemDeviceClock::SystemDeviceClock()
    : startUtcMs_(SystemUtcMs()), startSteady_(std::chrono::steady_clock::now()) {}

int64_t SystemDeviceClock::UtcNowMs() const { return SystemUtcMs(); }

int64_t SystemDeviceClock::LocalNowMs() const {
  using namespace std::chrono;
  const int64_t utcMs =
      startUtcMs_ + duration_cast<milliseconds>(steady_clock::now() - startSteady_).count();
  const time_t seconds = FloorSeconds(utcMs);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return utcMs;
  return utcMs + static_cast<int64_t>(local.tm_gmtoff) * 1000;
}

int64_t SystemDeviceClock::UtcOffsetMs(int64_t localMs) const {
  // Read the wall time's fields as if it were UTC, then let the zone rules say which UTC
  // instant shows those fields locally.
  const time_t wall = FloorSeconds(localMs);
  std::tm fields{};
  if (!gmtime_r(&wall, &fields)) return 0;
  fields.tm_isdst = -1;
  const time_t utc = mktime(&fields);
  if (utc == static_cast<time_t>(-1)) return 0;
  return (static_cast<int64_t>(wall) - static_cast<int64_t>(utc)) * 1000;
}

}  // namespace tc::platform
