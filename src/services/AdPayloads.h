#pragma once

#include <functional>
#include <string>

#include "gameplay/field/PowerUpEvents.h"

namespace tc {

// The rewarded video itself (EvAdRewardStart and its outcomes) is declared with the power-ups.

// Asks the ad side to load a rewarded video for a place and reward (both as sentences).
struct EvAdRequestReward {
  std::string location;
  std::string rewardType;
};

// A video became available or went away.
struct EvAdAvailabilityChanged {
  bool available = false;
};

}  // namespace tc
