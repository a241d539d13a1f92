/*
 * Hands out rewards and free items by broadcasting EvAddConsumable. GrantRewards first asks,
 * through synchronous requests, whether each item is of use to the player, swaps the others for
 * the default type, pads the list and then sends one event per entry. The auto purchaser listens
 * for feature unlock changes while enabled and asks similar requests before giving a configured
 * free item. Neither keeps balances of its own.
 */
#include "gameplay/profile/RewardUtils.h"

#include <string_view>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/TransactionIds.h"

namespace tc {
namespace {

// The tile sets' value names are also the names of their shop bundles.
std::string_view TileSetBundleName(ConsumableType type) {
  if (!ConsumableDesc::IsTileSet(type)) return {};
  return EnumNameOf(type).value_or(std::string_view());
}

constexpr ConsumableType kCoins = static_cast<ConsumableType>(2);

// A tile set counts as usable while the player owns fewer pieces than its full bundle holds: with
// a bundle of 5, owning 4 passes and owning 5 does not. Any other type is usable when its feature
// is not locked.
bool Usable(const ItemUnit& item) {
  const std::string_view bundle = TileSetBundleName(item.type);
  if (!bundle.empty()) {
    SyncConsumable owned(item.type);
    EventManager::SyncBroadcast(owned);
    SyncBundleDesc full;
    full.bundleName = std::string(bundle);
    full.priceType = kCoins;
    EventManager::SyncBroadcast(full);
    // Without a bundle there is no telling the set is complete: it stays.
    return !full.desc || owned.count < full.desc->count;
  }
  SyncFeatureIsLocked locked;
  locked.type = item.type;
  return !EventManager::SyncBroadcast(locked).locked;
}

}  // namespace

std::vector<ItemUnit> RewardUtils::GrantRewards(const std::vector<ItemUnit>& rewards,
                                                ConsumableType defaultRewardType,
                                                PlayerDataUpdateReason reason,
                                                PlayerDataUpdateLocation location,
                                                int32_t rewardsCount, bool ignoreLocalDelta,
                                                std::string_view transactionId) {
  std::vector<ItemUnit> granted;
  granted.reserve(rewards.size());
  for (const ItemUnit& item : rewards) {
    // All items are judged here, before the first grant goes out, so the checks see the balances
    // from before this call. A replaced item keeps its count: 3 of a locked type become 3 of the
    // default type.
    granted.push_back(Usable(item) ? item : ItemUnit(defaultRewardType, item.count));
  }
  // Pads only: 2 rewards with a rewardsCount of 4 gain two single items, while 5 rewards stay 5.
  while (static_cast<int32_t>(granted.size()) < rewardsCount) {
    granted.emplace_back(defaultRewardType, 1);
  }
  for (size_t i = 0; i < granted.size(); ++i) {
    const ItemUnit& item = granted[i];
    EvAddConsumable add;
    add.type = item.type;
    add.count = item.count;
    add.localDelta = ignoreLocalDelta ? 0 : -item.count;
    add.info.reason = reason;
    add.info.location = location;
    // The index is the position in the final list, padding included, so two equal items of one
    // event still differ in it.
    if (!transactionId.empty()) add.info.transactionId = TransactionIds::Item(transactionId, i);
    EventManager::Broadcast(add);
  }
  return granted;
}

ConsumableAutoPurchaser::~ConsumableAutoPurchaser() { OnDisable(); }

void ConsumableAutoPurchaser::OnEnable() {
  EventManager::Subscribe<&ConsumableAutoPurchaser::OnFeatureUnlockStateChanged>(this);
}

void ConsumableAutoPurchaser::OnDisable() {
  EventManager::Unsubscribe<&ConsumableAutoPurchaser::OnFeatureUnlockStateChanged>(this);
}

void ConsumableAutoPurchaser::OnFeatureUnlockStateChanged(const EvFeatureUnlockStateChanged& event) {
  const GameConfig& config = GameConfigController::Current().GetConfig();
  for (const FreePurchaseDesc& free : config.freePurchaseItems) {
    if (free.type != event.type) continue;
    SyncConsumable held(free.target);
    // The first entry for the event's feature settles the call: if its item is already held or the
    // feature is locked, no later entry is tried.
    if (EventManager::SyncBroadcast(held).count != 0) return;
    // The event only says that the state changed, so the lock itself is asked for before anything
    // is given.
    SyncFeatureIsLocked locked;
    locked.type = free.type;
    if (EventManager::SyncBroadcast(locked).locked) return;
    EvAddConsumable add;
    add.type = free.target;
    add.count = free.count;
    add.info.reason = PlayerDataUpdateReason::ConditionComplete;
    add.info.reasonDetails = free.milestoneDescription;
    EventManager::Broadcast(add);
    return;
  }
}

}  // namespace tc
