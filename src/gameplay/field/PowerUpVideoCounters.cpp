/*
 * Tracks watched reward videos per power-up as two stored numbers, a view count and the end time
 * of the current window. For picks the preference keys and limits by type, and Answer records a
 * view if asked and then fills the request. The maximum is only reported here, not enforced.
 */
#include "gameplay/field/PowerUpVideoCounters.h"

#include "gameplay/field/PowerUpLink.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Preferences.h"

namespace tc {

PowerUpVideoCounters PowerUpVideoCounters::For(ConsumableType type) {
  const PowerUpsGameConfig config = PowerUpLink::Config();
  PowerUpVideoCounters counters;
  counters.type = type;
  // The gavel's keys carry its old name.
  const auto make = [&](const char* suffix, int32_t max, int32_t delay) {
    counters.countKey = std::string("VideosWatchCount") + suffix;
    counters.intervalEndKey = std::string("WatchVideoIntervalTime") + suffix;
    counters.maxCount = max;
    counters.delayInSeconds = delay;
  };
  if (type == Consumables::Lightning) {
    make("Lightning", config.powerupLightingVideoMaxCount, config.powerupLightingVideoDelayInSeconds);
  } else if (type == Consumables::Shuffle) {
    make("Shuffle", config.powerupShuffleVideoMaxCount, config.powerupShuffleVideoDelayInSeconds);
  } else if (type == Consumables::Gavel) {
    make("Gravel", config.powerupGravelVideoMaxCount, config.powerupGravelVideoDelayInSeconds);
  } else if (type == Consumables::TimeStop) {
    make("TimeStop", config.powerupTimeStopVideoMaxCount, config.powerupTimeStopVideoDelayInSeconds);
  }
  return counters;
}

void PowerUpVideoCounters::Answer(EvPowerUpAd& request) const {
  if (request.powerUpType != type || countKey.empty()) return;
  platform::IPreferences& prefs = platform::IPreferences::Current();
  if (request.videoWatched) {
    const int64_t now = platform::IDeviceClock::Current().UtcNowMs() / 1000;
    int count = prefs.GetInt(countKey);
    // Stored as int, as the preference store keeps it; UTC seconds fit until 2038.
    if (prefs.GetInt(intervalEndKey) < now) count = 0;
    // The end is set only by a window's first view, so later views do not extend it. With a delay
    // of 86400 and a first view at 1000000, it ends at 1086400; a view after that counts as 1
    // again.
    if (count == 0) prefs.SetInt(intervalEndKey, static_cast<int>(now + delayInSeconds));
    prefs.SetInt(countKey, count + 1);
  }
  request.videoCount = prefs.GetInt(countKey);
  request.videoIntervalTime = prefs.GetInt(intervalEndKey);
  request.videoMaxCount = maxCount;
  request.videoDelayInSeconds = delayInSeconds;
}

}  // namespace tc
