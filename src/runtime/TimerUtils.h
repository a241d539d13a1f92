#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tc {

// Durations as the short texts of timers in shops, offers, life bars and trails. Unit suffixes
// come from the localisation, with "W", "D", "h", "m", "s" when a text is missing.
class TimerUtils {
 public:
  // (key, default) -> text; the localisation installs one. Without one the defaults are used.
  using TextLookup = std::function<std::string(std::string_view key, std::string_view fallback)>;
  static void SetTextLookup(TextLookup lookup);
  // The installed lookup's text of a key (the short texts beside timers); `fallback` without one.
  static std::string Text(std::string_view key, std::string_view fallback);

  // Two units chosen by size: "1D 01h ", "01h 01m ", "01m 01s".
  static std::string CreateTimeString(int64_t timeLeftMs);
  // "25:01:01": total hours, minutes, seconds.
  static std::string CreateHHMMSSTimer(int64_t timeLeftMs);
  // Up to `digits` units from weeks to seconds (weeks always when there are any), each followed
  // by a blank.
  static std::string CreateTimeStringAdvanced(int64_t durationSeconds, int32_t digits);
  // The number alone: days, else hours, else minutes.
  static std::string CreateTimeStringSimple(int64_t durationMinutes);
  // Whole hours of a number of minutes, with and without the unit.
  static std::string CreateTimeHourString(int64_t minutes);
  static std::string CreateTimeHourStringSimple(int64_t minutes);
};

}  // namespace tc
