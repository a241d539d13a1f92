/*
 * Turns durations into short texts: Parts cuts a span into whole units by integer division, and
 * each method picks which units to print. Suffixes pass through Loc, which asks one process-wide
 * lookup at every call. Replacing that lookup through SetTextLookup therefore affects later texts
 * but not strings already returned.
 */
#include "runtime/TimerUtils.h"

#include <utility>

#include "runtime/Format.h"

namespace tc {

namespace {

// A function-local static is built on first use, so the lookup can be installed even during static
// initialisation of another source file.
TimerUtils::TextLookup& Lookup() {
  static TimerUtils::TextLookup lookup;
  return lookup;
}

std::string Loc(std::string_view key, std::string_view fallback) {
  // An empty std::function tests false, which is the state until a lookup is installed.
  if (const auto& lookup = Lookup()) return lookup(key, fallback);
  return std::string(fallback);
}

std::string Weeks() { return Loc("common_time_weeks", "W"); }
std::string Days() { return Loc("common_time_days", "D"); }
std::string Hours() { return Loc("common_time_hours", "h"); }
std::string Minutes() { return Loc("common_time_minutes", "m"); }
std::string Seconds() { return Loc("common_time_seconds", "s"); }

constexpr int64_t kSecondMs = 1000;
constexpr int64_t kMinuteMs = 60 * kSecondMs;
constexpr int64_t kHourMs = 60 * kMinuteMs;
constexpr int64_t kDayMs = 24 * kHourMs;

// A span cut into whole units, each part keeping the sign of the whole (truncation toward zero).
struct Parts {
  int64_t totalDays, totalHours, hours, minutes, seconds;

  // totalDays and totalHours span the whole duration, while the other three are remainders below
  // the next larger unit. 90061000 ms gives totalDays 1, totalHours 25, hours 1, minutes 1,
  // seconds 1.
  static Parts OfMs(int64_t ms) {
    return {ms / kDayMs, ms / kHourMs, ms / kHourMs % 24, ms / kMinuteMs % 60,
            ms / kSecondMs % 60};
  }
};

}  // namespace

void TimerUtils::SetTextLookup(TextLookup lookup) { Lookup() = std::move(lookup); }

std::string TimerUtils::Text(std::string_view key, std::string_view fallback) { return Loc(key, fallback); }

std::string TimerUtils::CreateTimeString(int64_t timeLeftMs) {
  const Parts p = Parts::OfMs(timeLeftMs);
  // Exactly 24 hours already takes this branch and reads "1D 00h ".
  if (p.totalDays >= 1) {
    return Format("{0}{1} ", p.totalDays, Days()) + Format("{0:D2}{1} ", p.hours, Hours());
  }
  if (p.totalHours >= 1) {
    return Format("{0:D2}{1} ", p.hours, Hours()) +
           Format("{0:D2}{1} ", p.minutes, Minutes());
  }
  return Format("{0:D2}{1} ", p.minutes, Minutes()) +
         Format("{0:D2}{1}", p.seconds, Seconds());
}

std::string TimerUtils::CreateHHMMSSTimer(int64_t timeLeftMs) {
  const Parts p = Parts::OfMs(timeLeftMs);
  return Format("{0:D2}:{1:D2}:{2:D2}", p.totalHours, p.minutes, p.seconds);
}

std::string TimerUtils::CreateTimeStringAdvanced(int64_t durationSeconds, int32_t digits) {
  const Parts p = Parts::OfMs(durationSeconds * kSecondMs);
  std::string text;
  int32_t written = 0;
  const int64_t weeks = p.totalDays / 7;
  if (weeks >= 1) {
    text += Format("{0}{1} ", weeks, Weeks());
    written = 1;
  }
  const int64_t days = p.totalDays % 7;
  // After weeks, days are written even when zero, so no unit is skipped in between: 604800 seconds
  // with 2 digits gives "1W 0D ".
  if (written < digits && (days > 0 || written > 0)) {
    text += Format("{0}{1} ", days, Days());
    ++written;
  }
  // Once a larger unit is written the smaller ones keep two digits.
  auto unit = [&](int64_t value, const std::string& suffix, bool evenWhenZero) {
    // Leading zero units are skipped, but a zero after a written unit stays. 3605 seconds with 2
    // digits gives "1h 00m ", and the seconds are dropped because both places are used.
    if (written >= digits || !(evenWhenZero || value > 0 || written > 0)) return;
    text += Format(written > 0 ? "{0:D2}{1} " : "{0}{1} ", value, suffix);
    ++written;
  };
  unit(p.hours, Hours(), false);
  unit(p.minutes, Minutes(), false);
  // Seconds are written even at zero, so a zero duration with at least one digit reads "0s "
  // instead of being empty.
  unit(p.seconds, Seconds(), true);
  return text;
}

// Division drops the remainder: 1500 minutes gives "1" for a day, 1439 gives "23" for hours.
std::string TimerUtils::CreateTimeStringSimple(int64_t durationMinutes) {
  const int64_t minutes = durationMinutes;
  if (minutes >= 24 * 60) return Format("{0}", minutes / (24 * 60));
  if (minutes >= 60) return Format("{0}", minutes / 60);
  return Format("{0}", minutes);
}

std::string TimerUtils::CreateTimeHourString(int64_t minutes) {
  return Format("{0}{1}", minutes / 60, Hours());
}

std::string TimerUtils::CreateTimeHourStringSimple(int64_t minutes) {
  return Format("{0}", minutes / 60);
}

}  // namespace tc

