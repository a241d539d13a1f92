#include "platform/engine/DeviceClock.h"

#include <atomic>
#include <ctime>

namespace tc::platform {

namespace {

IDeviceClock* gCurrent = nullptr;
std::atomic<uint64_t> gZoneGeneration{0};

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

void SystemDeviceClock::ZoneChanged() {
  tzset();
  gZoneGeneration.fetch_add(1, std::memory_order_relaxed);
}

SystemDeviceClock::SystemDeviceClock()
    : startUtcMs_(SystemUtcMs()), startSteady_(std::chrono::steady_clock::now()) {}

int64_t SystemDeviceClock::UtcNowMs() const { return SystemUtcMs(); }

int64_t SystemDeviceClock::LocalNowMs() const {
  using namespace std::chrono;
  const int64_t utcMs =
      startUtcMs_ + duration_cast<milliseconds>(steady_clock::now() - startSteady_).count();
  return utcMs + OffsetAtUtcMs(utcMs);
}

int64_t SystemDeviceClock::UtcOffsetMs(int64_t localMs) const {
  // The UTC instant that shows this wall time: guess with the offset at the wall time read as
  // UTC, then correct once with the offset at the guess (enough across one DST change).
  const int64_t guess = OffsetAtUtcMs(localMs);
  const int64_t corrected = OffsetAtUtcMs(localMs - guess);
  if (corrected == guess) return guess;
  return OffsetAtUtcMs(localMs - corrected);
}

// localtime_r, unlike mktime, does not look at the zone files again on every call. Zones change
// their offset only on whole minutes, so one answer serves the whole minute: the game asks
// every fixed step.
int64_t SystemDeviceClock::OffsetAtUtcMs(int64_t utcMs) {
  const time_t seconds = FloorSeconds(utcMs);
  const time_t minute = seconds >= 0 ? seconds / 60 : (seconds - 59) / 60;
  const uint64_t zone = gZoneGeneration.load(std::memory_order_relaxed);
  thread_local time_t cachedMinute = 0;
  thread_local int64_t cachedOffset = 0;
  thread_local uint64_t cachedZone = 0;
  thread_local bool cached = false;
  if (cached && cachedMinute == minute && cachedZone == zone) return cachedOffset;
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return 0;
  cached = true;
  cachedMinute = minute;
  cachedZone = zone;
  cachedOffset = static_cast<int64_t>(local.tm_gmtoff) * 1000;
  return cachedOffset;
}

}  // namespace tc::platform
