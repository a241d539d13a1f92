#pragma once

#include <cstdint>
#include <vector>

#include "gameplay/field/ConsumableEvents.h"
#include "platform/engine/Component.h"
#include "runtime/ItemUnit.h"

namespace tc {

struct EvFeatureUnlockStateChanged;

class RewardUtils {
 public:
  // Grants the rewards, one transaction per item: a complete tile set or an item whose feature
  // is locked arrives as the same count of defaultRewardType; the list is padded with single
  // defaultRewardType items up to rewardsCount. Returns what was granted.
  static std::vector<ItemUnit> GrantRewards(const std::vector<ItemUnit>& rewards,
                                            ConsumableType defaultRewardType,
                                            PlayerDataUpdateReason reason,
                                            PlayerDataUpdateLocation location,
                                            int32_t rewardsCount, bool ignoreLocalDelta);
};

// Hands out a feature's configured free item whenever the feature is unlocked and the player
// holds none of it.
class ConsumableAutoPurchaser : public platform::Component {
 public:
  ~ConsumableAutoPurchaser() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnFeatureUnlockStateChanged(const EvFeatureUnlockStateChanged& event);
};

}  // namespace tc
