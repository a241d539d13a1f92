#pragma once

#include <chrono>
#include <cstdint>

namespace tc::platform {

// The device's clocks. Two readings with different trust: the UTC clock follows whatever the
// user sets the device time to, while the local date-time comes from a clock that ignores such
// changes. Local date-times are milliseconds from 1970-01-01 00:00 on the local wall clock.
class IDeviceClock {
 public:
  virtual ~IDeviceClock() = default;

  // UTC milliseconds since 1970 by the device's clock (follows user changes).
  virtual int64_t UtcNowMs() const = 0;
  // The current local date-time by the clock that ignores user changes.
  virtual int64_t LocalNowMs() const = 0;
  // Local minus UTC, in milliseconds, of the device's time zone at a local date-time.
  virtual int64_t UtcOffsetMs(int64_t localMs) const = 0;

  // The clock the game reads; the system clock until another is installed.
  static IDeviceClock& Current();
  // Installs a clock (null restores the system one) and returns the previous.
  static IDeviceClock* SetCurrent(IDeviceClock* clock);
};

// The operating system's clocks and time zone. The trusted reading is the UTC time at first use
// carried forward by the monotonic clock, so later changes of the system time do not reach it.
class SystemDeviceClock final : public IDeviceClock {
 public:
  SystemDeviceClock();
  // Call after the process's time zone setting (TZ) changed: offsets are kept per minute.
  static void ZoneChanged();
  int64_t UtcNowMs() const override;
  int64_t LocalNowMs() const override;
  int64_t UtcOffsetMs(int64_t localMs) const override;

 private:
  static int64_t OffsetAtUtcMs(int64_t utcMs);

  int64_t startUtcMs_;
  std::chrono::steady_clock::time_point startSteady_;
};

// A clock the test sets: one UTC reading serves both clocks, shifted by a fixed zone offset.
class ManualDeviceClock final : public IDeviceClock {
 public:
  explicit ManualDeviceClock(int64_t utcMs = 0, int64_t zoneOffsetMs = 0)
      : utcMs_(utcMs), zoneOffsetMs_(zoneOffsetMs) {}

  int64_t UtcNowMs() const override { return utcMs_; }
  int64_t LocalNowMs() const override { return utcMs_ + zoneOffsetMs_; }
  int64_t UtcOffsetMs(int64_t) const override { return zoneOffsetMs_; }

  void SetUtcMs(int64_t utcMs) { utcMs_ = utcMs; }
  void AdvanceMs(int64_t ms) { utcMs_ += ms; }
  void SetZoneOffsetMs(int64_t offsetMs) { zoneOffsetMs_ = offsetMs; }

 private:
  int64_t utcMs_;
  int64_t zoneOffsetMs_;
};

// Another clock moved by a fixed amount: a run that pretends the device is set to another time.
class ShiftedDeviceClock final : public IDeviceClock {
 public:
  ShiftedDeviceClock(const IDeviceClock& base, int64_t shiftMs) : base_(base), shiftMs_(shiftMs) {}

  int64_t UtcNowMs() const override { return base_.UtcNowMs() + shiftMs_; }
  int64_t LocalNowMs() const override { return base_.LocalNowMs() + shiftMs_; }
  int64_t UtcOffsetMs(int64_t localMs) const override { return base_.UtcOffsetMs(localMs - shiftMs_); }
  void SetShiftMs(int64_t shiftMs) { shiftMs_ = shiftMs; }

 private:
  const IDeviceClock& base_;
  int64_t shiftMs_;
};

// Installs a manual clock for its lifetime (tests).
class ScopedManualDeviceClock {
 public:
  explicit ScopedManualDeviceClock(int64_t utcMs = 0, int64_t zoneOffsetMs = 0)
      : clock_(utcMs, zoneOffsetMs), previous_(IDeviceClock::SetCurrent(&clock_)) {}
  ~ScopedManualDeviceClock() { IDeviceClock::SetCurrent(previous_); }
  ScopedManualDeviceClock(const ScopedManualDeviceClock&) = delete;
  ScopedManualDeviceClock& operator=(const ScopedManualDeviceClock&) = delete;
  ManualDeviceClock& operator*() { return clock_; }
  ManualDeviceClock* operator->() { return &clock_; }

 private:
  ManualDeviceClock clock_;
  IDeviceClock* previous_;
};

}  // namespace tc::platform
