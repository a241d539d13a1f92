/*
 * Holds the reason, place, transaction id and free-form details that go along with a balance
 * change, as plain data without any logic.
 */
#pragma once

#include <cstdint>
#include <string>

namespace tc {

// The numbers are written out, so adding an entry in the middle leaves the values of the others as
// they are.
enum class PlayerDataUpdateReason : int32_t {
  None = 0, RewardAds = 1, ItemBought = 2, ItemSold = 3, ItemUsed = 4, EventReward = 5,
  LoginReward = 6, IAP = 7, PlayerLevelUp = 8, LevelComplete = 9, ItemUpgrade = 10,
  BonusFeatures = 11, Trade = 12, ClientServerMismatch = 13, ItemPickedUp = 14,
  ServerUpdate = 15, DailyBonus = 16, Rush = 17, Gift = 18, Cancel = 19, Collection = 20,
  Reset = 21, InitialValue = 22, LevelFailed = 23, FixUpUserData = 24,
  UnlimitedLivesActivated = 25, FriendGift = 26, AcceptLives = 27, ConditionComplete = 28,
  MaxLife1 = 29,
};

// Numbered separately from the reasons: 6 is MysteryBox here but LoginReward there, so a bare
// number means nothing without its enum.
enum class PlayerDataUpdateLocation : int32_t {
  None = 0, PreLevelScreen = 1, RefillTimer = 2, RefillLifes = 3, InLevel = 4,
  FailedScreen = 5, MysteryBox = 6, Shop_Tiles = 7, LifeTimer = 8, Cheat = 9, IAPScreen = 10,
  SelectCaseScreen = 11, UnlockChapter = 12, PushNotification = 13, DialogScreen = 14,
  LevelResultsScreen = 15, OutOfMovesScreen = 16, Shop_Bundles = 17, ChallengeTrails = 18,
  Shop_Coins = 19, Shop_Lives = 20, Inbox = 21, Facebook = 22, Settings = 23,
};

// Why and where a balance changed, sent with every grant or purchase.
struct TransactionInfo {
  // A new TransactionInfo names no reason, no location and no id; whoever makes the change fills
  // them in.
  PlayerDataUpdateReason reason = PlayerDataUpdateReason::None;
  PlayerDataUpdateLocation location = PlayerDataUpdateLocation::None;
  std::string transactionId;
  std::string details;
};

}  // namespace tc
