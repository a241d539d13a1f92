/*
 * Reads the device's UTC clock in Awake and then about once per second of unscaled frame time,
 * driven by the EvUpdate event. Each reading goes through SetRealTime, which stores it and calls
 * OnTimeValueUpdated if one is set. The install time lives in the preferences, and Awake writes it
 * only while its key is absent.
 */
#include "runtime/TimeManager.h"

#include <charconv>
#include <limits>
#include <string>

#include "events/EventManager.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"

namespace tc {

namespace {
constexpr double kRefreshSeconds = 1.0;
}  // namespace

void TimeManager::Awake() {
  SetTime();
  // Has to follow SetTime, because realTime_ is still 0 before the first reading.
  if (!platform::IPreferences::Current().HasKey(kInstallTimeKey)) SetInstallTime(realTime_);
  nextRefresh_ = platform::Time::unscaledTime + kRefreshSeconds;
  EventManager::Subscribe<&TimeManager::OnUpdate>(this);
  subscribed_ = true;
}

TimeManager::~TimeManager() {
  // Covers destruction without a prior OnDestroy; subscribed_ prevents a second unsubscribe after
  // one.
  if (subscribed_) EventManager::Unsubscribe<&TimeManager::OnUpdate>(this);
}

void TimeManager::OnDestroy() {
  SingletonBase::OnDestroy();
  if (subscribed_) EventManager::Unsubscribe<&TimeManager::OnUpdate>(this);
  subscribed_ = false;
}

void TimeManager::SetRealTime(int64_t seconds) {
  realTime_ = seconds;
  if (OnTimeValueUpdated) OnTimeValueUpdated();
}

void TimeManager::SetTime() { SetRealTime(platform::IDeviceClock::Current().UtcNowMs() / 1000); }

// Stored as an int while it fits (what earlier versions wrote and read), as decimal text after.
int64_t TimeManager::InstallTime() {
  auto& prefs = platform::IPreferences::Current();
  if (!prefs.HasKey(kInstallTimeKey)) return 0;
  const std::string text = prefs.GetString(kInstallTimeKey);
  // Empty text is taken to mean that the value was stored as an int.
  if (text.empty()) return prefs.GetInt(kInstallTimeKey);
  int64_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be a number: "12a" counts as not recorded and gives 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return seconds;
}

void TimeManager::SetInstallTime(int64_t seconds) {
  auto& prefs = platform::IPreferences::Current();
  if (seconds >= std::numeric_limits<int32_t>::min() &&
      seconds <= std::numeric_limits<int32_t>::max()) {
    prefs.SetInt(kInstallTimeKey, static_cast<int32_t>(seconds));
  } else {
    prefs.SetString(kInstallTimeKey, std::to_string(seconds));
  }
  prefs.Save();
}

int32_t TimeManager::IngameTime() { return static_cast<int32_t>(platform::Time::time); }

void TimeManager::OnUpdate(const EvUpdate&) {
  const double now = platform::Time::unscaledTime;
  // With nextRefresh_ at 5.0 and now at 7.3 the clock is read once and nextRefresh_ moves to 8.0,
  // not 8.3.
  if (now < nextRefresh_) return;
  // One refresh however long the frame was; the next one stays on the one-second grid.
  while (nextRefresh_ <= now) nextRefresh_ += kRefreshSeconds;
  SetTime();
}

}  // namespace tc
