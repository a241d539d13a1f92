/*
 * Checks how GrantRewards turns a reward list into grant events and a returned list, and when
 * ConsumableAutoPurchaser hands out a configured free item. The fixture answers the balance, lock
 * and bundle requests sent through EventManager and applies each recorded grant to its own
 * balances, so one grant changes what the next request sees. Tests steer it through balances_ and
 * lockedType_, then read added_ or the returned list.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/RewardUtils.h"

namespace tc {
namespace {

constexpr ConsumableType kCoins = static_cast<ConsumableType>(2);
constexpr ConsumableType kHint = static_cast<ConsumableType>(5);
constexpr ConsumableType kGavel = static_cast<ConsumableType>(18);
constexpr ConsumableType kTileSet02 = static_cast<ConsumableType>(10);

// A small stand-in for the consumables: balances, one locked feature, one tile-set bundle;
// it records every grant and applies it.
class RewardWorld : public ::testing::Test {
 protected:
  // Runs before SetUp, so it drops handlers left by earlier tests without touching the ones
  // subscribed below.
  RewardWorld() { EventManager::CleanUp(); }
  void SetUp() override {
    EventManager::Subscribe<SyncConsumable>(this, &keys_[0], [this](SyncConsumable& r) {
      r.count = balances_[static_cast<int>(r.type)];
    });
    EventManager::Subscribe<SyncFeatureIsLocked>(this, &keys_[1], [this](SyncFeatureIsLocked& r) {
      r.locked = r.type == lockedType_;
    });
    EventManager::Subscribe<SyncBundleDesc>(this, &keys_[2], [](SyncBundleDesc& r) {
      // Any other bundle or price type leaves desc as the request brought it.
      if (r.bundleName == "TileSet02" && r.priceType == kCoins) r.desc = BundleDesc{7, 100, 40};
    });
    EventManager::Subscribe<EvAddConsumable>(this, &keys_[3], [this](const EvAddConsumable& e) {
      added_.push_back(e);
      // A type without an entry starts at 0 here, so its first grant needs no preparation.
      balances_[static_cast<int>(e.type)] += e.count;
    });
  }
  void TearDown() override { EventManager::CleanUp(); }

  std::map<int, int32_t> balances_;
  // Gavels are locked unless a test changes this, which is why a granted gavel turns into coins.
  ConsumableType lockedType_ = kGavel;
  std::vector<EvAddConsumable> added_;
  // Only the addresses matter: each subscription gets its own key, and the values are never read.
  char keys_[4] = {};
};

TEST_F(RewardWorld, UnusableItemsBecomeCoinsOfTheSameCount) {
  balances_[10] = 40;  // the tile set is complete
  // Three tiles become 3 coins and two locked gavels 2 coins, as separate entries in the original
  // order; the hint stays as it is.
  const auto granted = RewardUtils::GrantRewards(
      {{kTileSet02, 3}, {kGavel, 2}, {kHint, 1}}, kCoins, PlayerDataUpdateReason::LevelComplete,
      PlayerDataUpdateLocation::MysteryBox, 3, false, "box");
  EXPECT_EQ(granted, (std::vector<ItemUnit>{{kCoins, 3}, {kCoins, 2}, {kHint, 1}}));
  // One below the 40 in the bundle answer, so the tile is still usable and is granted unchanged.
  balances_[10] = 39;
  const auto partial = RewardUtils::GrantRewards({{kTileSet02, 1}}, kCoins,
                                                 PlayerDataUpdateReason::LevelComplete,
                                                 PlayerDataUpdateLocation::MysteryBox, 1, false, "box");
  EXPECT_EQ(partial, (std::vector<ItemUnit>{{kTileSet02, 1}}));
}

TEST_F(RewardWorld, ABoxHoldsTheShownBalanceBackAndTrailStartUpDoesNot) {
  struct Case {
    bool ignoreLocalDelta;
    // Expected localDelta of each grant: minus its count when the delta is kept, so 50 coins give
    // -50, and 0 when it is ignored.
    std::vector<int32_t> offsets;
  };
  for (const Case& c : {Case{false, {-50, -2}}, Case{true, {0, 0}}}) {
    // Without this the second round would find four grants and read the first round's entries.
    added_.clear();
    RewardUtils::GrantRewards({{kCoins, 50}, {kHint, 2}}, kCoins,
                              PlayerDataUpdateReason::LevelComplete,
                              PlayerDataUpdateLocation::ChallengeTrails, 2, c.ignoreLocalDelta,
                              "trail:a:101:7:0");
    ASSERT_EQ(added_.size(), 2u);
    // Each item under its own id, the same at every grant of the event.
    EXPECT_EQ(added_[0].info.transactionId, "trail:a:101:7:0:0");
    EXPECT_EQ(added_[1].info.transactionId, "trail:a:101:7:0:1");
    EXPECT_EQ(added_[0].type, kCoins);
    EXPECT_EQ(added_[0].count, 50);
    EXPECT_EQ(added_[1].type, kHint);
    EXPECT_EQ((std::vector<int32_t>{added_[0].localDelta, added_[1].localDelta}), c.offsets);
    EXPECT_EQ(added_[1].info.reason, PlayerDataUpdateReason::LevelComplete);
    EXPECT_EQ(added_[1].info.location, PlayerDataUpdateLocation::ChallengeTrails);
  }
  // A short list is padded with single coins.
  added_.clear();
  // One item against a wanted length of 3 gives three entries, the last two being one coin each.
  EXPECT_EQ(RewardUtils::GrantRewards({{kHint, 2}}, kCoins, PlayerDataUpdateReason::LevelComplete,
                                      PlayerDataUpdateLocation::MysteryBox, 3, false, "box")
                .size(),
            3u);
  EXPECT_EQ(added_.back().type, kCoins);
  EXPECT_EQ(added_.back().count, 1);
}

TEST_F(RewardWorld, AFreeItemIsGrantedAgainOnceItsBalanceIsBackAtZero) {
  GameConfig config;
  FreePurchaseDesc free;
  free.type = ConsumableType::UnlockedPowerups;
  free.target = kHint;
  free.count = 3;
  free.milestoneDescription = "power-ups";
  config.freePurchaseItems = {free};
  ScopedGameConfig scoped(config);
  ConsumableAutoPurchaser purchaser;
  purchaser.OnEnable();

  lockedType_ = ConsumableType::UnlockedPowerups;
  // The event says unlocked while the fixture still answers locked, so nothing may be granted.
  EventManager::Broadcast(EvFeatureUnlockStateChanged{ConsumableType::UnlockedPowerups, true});
  EXPECT_TRUE(added_.empty()) << "the current lock decides, not the event's flag";

  lockedType_ = kGavel;
  EventManager::Broadcast(EvFeatureUnlockStateChanged{ConsumableType::UnlockedPowerups, false});
  // Still one grant after two events: the first raised the hint balance from 0 to 3, and a balance
  // above 0 holds back another.
  EventManager::Broadcast(EvFeatureUnlockStateChanged{ConsumableType::UnlockedPowerups, true});
  ASSERT_EQ(added_.size(), 1u);
  EXPECT_EQ(added_[0].type, kHint);
  EXPECT_EQ(added_[0].count, 3);
  EXPECT_EQ(added_[0].localDelta, 0);
  EXPECT_EQ(added_[0].info.reason, PlayerDataUpdateReason::ConditionComplete);
  EXPECT_EQ(added_[0].info.reasonDetails, "power-ups");

  // 5 is the number behind kHint; at balance 0 the next event grants the item a second time.
  balances_[5] = 0;  // spent
  EventManager::Broadcast(EvFeatureUnlockStateChanged{ConsumableType::UnlockedPowerups, true});
  EXPECT_EQ(added_.size(), 2u);
  purchaser.OnDisable();
}

}  // namespace
}  // namespace tc
