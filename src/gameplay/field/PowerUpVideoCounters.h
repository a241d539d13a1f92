#pragma once

#include <cstdint>
#include <string>

#include "gameplay/field/PowerUpEvents.h"

namespace tc {

// The rewarded-video counters of one power-up, kept in the device preferences: at most
// `maxCount` videos in a window of `delayInSeconds` that opens with its first video.
struct PowerUpVideoCounters {
  ConsumableType type{};
  std::string countKey;
  std::string intervalEndKey;
  int32_t maxCount = 0;
  int32_t delayInSeconds = 0;

  // The counters of the power-up types with a video offer, from the configuration in force.
  static PowerUpVideoCounters For(ConsumableType type);

  // Answers the request when it asks for this type; records a view first when it says so.
  void Answer(EvPowerUpAd& request) const;
};

}  // namespace tc
