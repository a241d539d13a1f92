#pragma once

#include <cstdint>
#include <string_view>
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
  // The i-th item goes under TransactionIds::Item(transactionId, i): give the event's own id
  // (TransactionIds::LevelBox for a level's box, TrailTier for a trail's tier), so that the
  // event played again after a kill grants nothing more.
  static std::vector<ItemUnit> GrantRewards(const std::vector<ItemUnit>& rewards,
                                            ConsumableType defaultRewardType,
                                            PlayerDataUpdateReason reason,
                                            PlayerDataUpdateLocation location,
                                            int32_t rewardsCount, bool ignoreLocalDelta,
                                            std::string_view transactionId);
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
