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

// Whether a rewarded video is ready to show now; false when nobody answers.
struct SyncRewardedVideoReady : Request {
  bool ready = false;
};

// A rewarded video became available (its unit loaded) or went away (its load failed).
struct EvAdAvailabilityChanged {
  bool available = false;
};

// The kind of an ad; only RewardVideo and Interstitial reach an ad unit.
enum class AdType : int32_t { RewardVideo = 0, Interstitial = 1, MoreApps = 2, Banner = 3, Unknown = 4 };

inline const char* ToString(AdType type) {
  switch (type) {
    case AdType::RewardVideo: return "RewardVideo";
    case AdType::Interstitial: return "Interstitial";
    case AdType::MoreApps: return "MoreApps";
    case AdType::Banner: return "Banner";
    case AdType::Unknown: return "Unknown";
  }
  return "Unknown";
}

}  // namespace tc
