#pragma once

#include <functional>
#include <string>

namespace tc {

// Asks the ad side to load a rewarded video for a place and reward (both as sentences).
struct EvAdRequestReward {
  std::string location;
  std::string rewardType;
};

// Shows the loaded rewarded video. onSuccess runs only when it was watched to its end;
// onFailure when it is missing or closed early.
struct EvAdRewardStart {
  std::string location;
  std::string rewardType;
  std::function<void()> onSuccess;
  std::function<void()> onFailure;
};

struct EvAdRewardFinished {};
struct EvAdRewardDismissed {};

// A video became available or went away.
struct EvAdAvailabilityChanged {
  bool available = false;
};

}  // namespace tc
