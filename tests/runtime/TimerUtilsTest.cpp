/*
 * Checks the texts TimerUtils makes from durations, first with the built-in unit texts and then
 * with a lookup that replaces one of them. The functions take different units: milliseconds,
 * seconds or minutes. A table pairs each call with its exact text, trailing spaces included.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/TimerUtils.h"

namespace tc {
namespace {

TEST(TimerUtilsTest, DurationTexts) {
  using TU = TimerUtils;
  struct Case {
    const char* call;
    std::function<std::string()> make;
    const char* text;
  };
  // 90'061'000 ms is 86'400 + 3'600 + 60 + 1 seconds, and 694'861 s adds a week of 604'800 to
  // that. The second argument of CreateTimeStringAdvanced limits how many units are written,
  // counted from the largest one that is not zero; zeros after it are kept, as in "1W 0D 00h ".
  // The Simple and Hour functions take minutes and drop the rest: 150 gives 2 hours.
  const Case cases[] = {
      {"CreateTimeString 1d 1h 1m 1s", [] { return TU::CreateTimeString(90'061'000); }, "1D 01h "},
      {"CreateTimeString 1h 1m 1s", [] { return TU::CreateTimeString(3'661'000); }, "01h 01m "},
      {"CreateTimeString 1m 1s", [] { return TU::CreateTimeString(61'000); }, "01m 01s"},
      {"CreateTimeString 0", [] { return TU::CreateTimeString(0); }, "00m 00s"},
      {"CreateTimeString 12 days", [] { return TU::CreateTimeString(12 * 86'400'000LL); },
       "12D 00h "},
      {"CreateHHMMSSTimer past a day", [] { return TU::CreateHHMMSSTimer(90'061'000); },
       "25:01:01"},
      {"CreateHHMMSSTimer 0", [] { return TU::CreateHHMMSSTimer(0); }, "00:00:00"},
      {"Advanced 1w 1d 1h 1m 1s, 2", [] { return TU::CreateTimeStringAdvanced(694'861, 2); },
       "1W 1D "},
      {"Advanced 1w 1d 1h 1m 1s, 5", [] { return TU::CreateTimeStringAdvanced(694'861, 5); },
       "1W 1D 01h 01m 01s "},
      {"Advanced 1w 1d 1h 1m 1s, 0", [] { return TU::CreateTimeStringAdvanced(694'861, 0); },
       "1W "},
      {"Advanced 1h 1m 1s, 2", [] { return TU::CreateTimeStringAdvanced(3'661, 2); }, "1h 01m "},
      {"Advanced 1w exactly, 3", [] { return TU::CreateTimeStringAdvanced(604'800, 3); },
       "1W 0D 00h "},
      {"Advanced 59 s, 2", [] { return TU::CreateTimeStringAdvanced(59, 2); }, "59s "},
      {"Advanced 0 s, 1", [] { return TU::CreateTimeStringAdvanced(0, 1); }, "0s "},
      {"Advanced 0 s, 0", [] { return TU::CreateTimeStringAdvanced(0, 0); }, ""},
      {"Simple 3 days", [] { return TU::CreateTimeStringSimple(3 * 1440 + 100); }, "3"},
      {"Simple 2 hours", [] { return TU::CreateTimeStringSimple(150); }, "2"},
      {"Simple minutes", [] { return TU::CreateTimeStringSimple(59); }, "59"},
      {"HourString", [] { return TU::CreateTimeHourString(150); }, "2h"},
      {"HourStringSimple", [] { return TU::CreateTimeHourStringSimple(150); }, "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.make(), c.text) << c.call;
}

TEST(TimerUtilsTest, UnitsComeFromTheLocalisation) {
  // Just the day text is replaced; the hours fall back to the text TimerUtils passes in.
  TimerUtils::SetTextLookup([](std::string_view key, std::string_view fallback) {
    if (key == "common_time_days") return std::string(" Tage");
    return std::string(fallback);
  });
  EXPECT_EQ(TimerUtils::CreateTimeString(90'061'000), "1 Tage 01h ");
  // The lookup is static, so it is taken out again here; otherwise later tests would get the
  // replaced day text.
  TimerUtils::SetTextLookup(nullptr);
  EXPECT_EQ(TimerUtils::CreateTimeString(90'061'000), "1D 01h ");
}

}  // namespace
}  // namespace tc
