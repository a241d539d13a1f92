#pragma once

#include <cstdint>
#include <functional>

#include "runtime/SingletonBase.h"
#include "runtime/Ticks.h"

namespace tc {

// Keeps the wall-clock time in whole UTC seconds, refreshed every second of frame time, and
// remembers when the game first ran on this device ("InstallTime"). The application scene
// holds one, so the install time is stored at the first start; everyone else reaches it
// through Instance. Seconds are 64-bit so the readings go on past 2038.
class TimeManager : public SingletonBase<TimeManager> {
 public:
  ~TimeManager() override;

  // Raised after every refresh, whether or not anyone listens.
  static inline std::function<void()> OnTimeValueUpdated;

  int64_t RealTime() const { return realTime_; }
  void SetRealTime(int64_t seconds);
  // RealTime <- whole seconds since 1970 by the device's UTC clock (which follows user changes).
  void SetTime();

  // UTC seconds of the first run; 0 when not recorded.
  static int64_t InstallTime();
  static void SetInstallTime(int64_t seconds);

  float GetTimeElapsedAfterInstall() const {
    return static_cast<float>(realTime_ - InstallTime());
  }
  // The engine's game time in whole seconds.
  static int32_t IngameTime();

  static constexpr const char* kInstallTimeKey = "InstallTime";

 protected:
  // Reads the clock, records the install time on first use, then refreshes once a second.
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnUpdate(const EvUpdate&);

  int64_t realTime_ = 0;
  double nextRefresh_ = 0;
  bool subscribed_ = false;
};

}  // namespace tc
