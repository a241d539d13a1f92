/*
 * Checks time zone offsets from the system clock and the swapping of the current clock. The zone
 * tests change the process-wide TZ variable and then call ZoneChanged, in that order, so that the
 * clock works with the new zone. The fixture saves TZ first and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/engine/DeviceClock.h"

namespace tc::platform {
namespace {

// Runs with the process time zone set to `zone`, restoring the previous setting after.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied, because later setenv calls may invalidate the pointer. If TZ was not set,
    // `previous_` stays empty and TearDown removes the variable.
    if (const char* tz = std::getenv("TZ")) previous_ = tz;
  }
  void TearDown() override {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    SystemDeviceClock::ZoneChanged();
  }
  static void Use(const char* zone) {
    setenv("TZ", zone, 1);
    SystemDeviceClock::ZoneChanged();
  }

 private:
  std::optional<std::string> previous_;
};

TEST_F(ZoneTest, TheSystemClockKnowsTheZoneOffsetAtALocalDateTime) {
  struct Case {
    const char* zone;
    // The local wall-clock time, counted in milliseconds as if it were UTC. The offset is local
    // minus UTC, so noon in New York in winter, at -5 h, is 17:00 UTC.
    int64_t localMs;
    int64_t offsetMs;
  };
  constexpr int64_t kHour = 3'600'000;
  const Case cases[] = {
      {"UTC", 1'700'000'000'000, 0},
      {"Europe/Berlin", 1'704'110'400'000, kHour},      // 2024-01-01 12:00 local, winter
      {"Europe/Berlin", 1'719'835'200'000, 2 * kHour},  // 2024-07-01 12:00 local, summer
      {"America/New_York", 1'704'110'400'000, -5 * kHour},
      {"Asia/Kolkata", 1'704'110'400'000, 5 * kHour + kHour / 2},
  };
  SystemDeviceClock clock;
  for (const auto& c : cases) {
    Use(c.zone);
    EXPECT_EQ(clock.UtcOffsetMs(c.localMs), c.offsetMs) << c.zone << " " << c.localMs;
  }
}

TEST_F(ZoneTest, TheTrustedLocalTimeMatchesTheSystemClock) {
  Use("Europe/Berlin");
  SystemDeviceClock clock;
  const int64_t local = clock.LocalNowMs();
  // The offset is looked up by local time, so the local reading comes first and is then turned
  // back into UTC. The 2 s tolerance covers the time between the two clock readings.
  const int64_t utc = local - clock.UtcOffsetMs(local);
  EXPECT_NEAR(static_cast<double>(utc), static_cast<double>(clock.UtcNowMs()), 2000.0);
}

TEST(DeviceClockTest, AnInstalledClockIsTheCurrentOneUntilRemoved) {
  // The address is kept so that the last check proves the very same clock object is back, not
  // merely one with similar readings.
  IDeviceClock* system = &IDeviceClock::Current();
  {
    ScopedManualDeviceClock manual(5'000, 3'600'000);
    EXPECT_EQ(IDeviceClock::Current().UtcNowMs(), 5'000);
    // Local time is UTC plus the offset: 5,000 + 3,600,000 = 3,605,000.
    EXPECT_EQ(IDeviceClock::Current().LocalNowMs(), 3'605'000);
  }
  EXPECT_EQ(&IDeviceClock::Current(), system);
}

}  // namespace
}  // namespace tc::platform
