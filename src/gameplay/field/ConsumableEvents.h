#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "events/EventManager.h"
#include "runtime/ConsumableType.h"
#include "runtime/EnumUtils.h"

// The player profile's consumable vocabulary and the requests by which the field checks and
// spends a stock. They belong to the profile, which answers them; they are declared here, below
// it, because the field cannot reach its headers.

namespace tc {

// The consumable values the field names.
namespace Consumables {
inline constexpr ConsumableType None = static_cast<ConsumableType>(0);
inline constexpr ConsumableType Lightning = static_cast<ConsumableType>(3);
inline constexpr ConsumableType Shuffle = static_cast<ConsumableType>(4);
inline constexpr ConsumableType Hint = static_cast<ConsumableType>(5);
inline constexpr ConsumableType Highlight = static_cast<ConsumableType>(6);
inline constexpr ConsumableType TimeBoost = static_cast<ConsumableType>(16);
inline constexpr ConsumableType ComboBoost = static_cast<ConsumableType>(17);
inline constexpr ConsumableType Gavel = static_cast<ConsumableType>(18);
inline constexpr ConsumableType TimeStop = static_cast<ConsumableType>(19);
// A feature flag: power-ups are used without being spent.
inline constexpr ConsumableType InfinitePowerups = static_cast<ConsumableType>(1002);

// The value name of a power-up type ("TimeStop"); the number for any other type.
std::string PowerUpName(ConsumableType type);
// The power-up type of a value name; None when the name is no power-up.
ConsumableType PowerUpByName(std::string_view name);
}  // namespace Consumables

enum class PlayerDataUpdateReason : int32_t {
  None = 0,
  RewardAds = 1,
  ItemBought = 2,
  ItemSold = 3,
  ItemUsed = 4,
  EventReward = 5,
  LoginReward = 6,
  IAP = 7,
  PlayerLevelUp = 8,
  LevelComplete = 9,
  ItemUpgrade = 10,
  BonusFeatures = 11,
  Trade = 12,
  ClientServerMismatch = 13,
  ItemPickedUp = 14,
  ServerUpdate = 15,
  DailyBonus = 16,
  Rush = 17,
  Gift = 18,
  Cancel = 19,
  Collection = 20,
  Reset = 21,
  InitialValue = 22,
  LevelFailed = 23,
  FixUpUserData = 24,
  UnlimitedLivesActivated = 25,
  FriendGift = 26,
  AcceptLives = 27,
  ConditionComplete = 28,
  MaxLife1 = 29,
};

inline constexpr EnumName<PlayerDataUpdateReason> kPlayerDataUpdateReasonNames[] = {
    {PlayerDataUpdateReason::None, "None"},
    {PlayerDataUpdateReason::RewardAds, "RewardAds"},
    {PlayerDataUpdateReason::ItemBought, "ItemBought"},
    {PlayerDataUpdateReason::ItemSold, "ItemSold"},
    {PlayerDataUpdateReason::ItemUsed, "ItemUsed"},
    {PlayerDataUpdateReason::EventReward, "EventReward"},
    {PlayerDataUpdateReason::LoginReward, "LoginReward"},
    {PlayerDataUpdateReason::IAP, "IAP"},
    {PlayerDataUpdateReason::PlayerLevelUp, "PlayerLevelUp"},
    {PlayerDataUpdateReason::LevelComplete, "LevelComplete"},
    {PlayerDataUpdateReason::ItemUpgrade, "ItemUpgrade"},
    {PlayerDataUpdateReason::BonusFeatures, "BonusFeatures"},
    {PlayerDataUpdateReason::Trade, "Trade"},
    {PlayerDataUpdateReason::ClientServerMismatch, "ClientServerMismatch"},
    {PlayerDataUpdateReason::ItemPickedUp, "ItemPickedUp"},
    {PlayerDataUpdateReason::ServerUpdate, "ServerUpdate"},
    {PlayerDataUpdateReason::DailyBonus, "DailyBonus"},
    {PlayerDataUpdateReason::Rush, "Rush"},
    {PlayerDataUpdateReason::Gift, "Gift"},
    {PlayerDataUpdateReason::Cancel, "Cancel"},
    {PlayerDataUpdateReason::Collection, "Collection"},
    {PlayerDataUpdateReason::Reset, "Reset"},
    {PlayerDataUpdateReason::InitialValue, "InitialValue"},
    {PlayerDataUpdateReason::LevelFailed, "LevelFailed"},
    {PlayerDataUpdateReason::FixUpUserData, "FixUpUserData"},
    {PlayerDataUpdateReason::UnlimitedLivesActivated, "UnlimitedLivesActivated"},
    {PlayerDataUpdateReason::FriendGift, "FriendGift"},
    {PlayerDataUpdateReason::AcceptLives, "AcceptLives"},
    {PlayerDataUpdateReason::ConditionComplete, "ConditionComplete"},
    {PlayerDataUpdateReason::MaxLife1, "MaxLife1"},
};
constexpr EnumTable<PlayerDataUpdateReason> EnumTableOf(PlayerDataUpdateReason) {
  return {"PlayerDataUpdateReason", kPlayerDataUpdateReasonNames};
}

enum class PlayerDataUpdateLocation : int32_t {
  None = 0,
  PreLevelScreen = 1,
  RefillTimer = 2,
  RefillLifes = 3,
  InLevel = 4,
  FailedScreen = 5,
  MysteryBox = 6,
  Shop_Tiles = 7,
  LifeTimer = 8,
  Cheat = 9,
  IAPScreen = 10,
  SelectCaseScreen = 11,
  UnlockChapter = 12,
  PushNotification = 13,
  DialogScreen = 14,
  LevelResultsScreen = 15,
  OutOfMovesScreen = 16,
  Shop_Bundles = 17,
  ChallengeTrails = 18,
  Shop_Coins = 19,
  Shop_Lives = 20,
  Inbox = 21,
  Facebook = 22,
  Settings = 23,
};

inline constexpr EnumName<PlayerDataUpdateLocation> kPlayerDataUpdateLocationNames[] = {
    {PlayerDataUpdateLocation::None, "None"},
    {PlayerDataUpdateLocation::PreLevelScreen, "PreLevelScreen"},
    {PlayerDataUpdateLocation::RefillTimer, "RefillTimer"},
    {PlayerDataUpdateLocation::RefillLifes, "RefillLifes"},
    {PlayerDataUpdateLocation::InLevel, "InLevel"},
    {PlayerDataUpdateLocation::FailedScreen, "FailedScreen"},
    {PlayerDataUpdateLocation::MysteryBox, "MysteryBox"},
    {PlayerDataUpdateLocation::Shop_Tiles, "Shop_Tiles"},
    {PlayerDataUpdateLocation::LifeTimer, "LifeTimer"},
    {PlayerDataUpdateLocation::Cheat, "Cheat"},
    {PlayerDataUpdateLocation::IAPScreen, "IAPScreen"},
    {PlayerDataUpdateLocation::SelectCaseScreen, "SelectCaseScreen"},
    {PlayerDataUpdateLocation::UnlockChapter, "UnlockChapter"},
    {PlayerDataUpdateLocation::PushNotification, "PushNotification"},
    {PlayerDataUpdateLocation::DialogScreen, "DialogScreen"},
    {PlayerDataUpdateLocation::LevelResultsScreen, "LevelResultsScreen"},
    {PlayerDataUpdateLocation::OutOfMovesScreen, "OutOfMovesScreen"},
    {PlayerDataUpdateLocation::Shop_Bundles, "Shop_Bundles"},
    {PlayerDataUpdateLocation::ChallengeTrails, "ChallengeTrails"},
    {PlayerDataUpdateLocation::Shop_Coins, "Shop_Coins"},
    {PlayerDataUpdateLocation::Shop_Lives, "Shop_Lives"},
    {PlayerDataUpdateLocation::Inbox, "Inbox"},
    {PlayerDataUpdateLocation::Facebook, "Facebook"},
    {PlayerDataUpdateLocation::Settings, "Settings"},
};
constexpr EnumTable<PlayerDataUpdateLocation> EnumTableOf(PlayerDataUpdateLocation) {
  return {"PlayerDataUpdateLocation", kPlayerDataUpdateLocationNames};
}

// Where a consumable is offered or used; the names are the shop's tab names.
enum class ShopType : int32_t {
  Default = 0,
  PreLevelScreen = 1,
  FailedScreen = 2,
  InLevel = 3,
  TileSetShop = 4,
  OutOfMoves = 5,
  LivesShop = 6,
  BundlesShop = 7,
  InAppShop = 8,
  None = 9999,
};

inline constexpr EnumName<ShopType> kShopTypeNames[] = {
    {ShopType::Default, "Default"},       {ShopType::PreLevelScreen, "PreLevelScreen"},
    {ShopType::FailedScreen, "FailedScreen"}, {ShopType::InLevel, "InLevel"},
    {ShopType::TileSetShop, "TileSetShop"}, {ShopType::OutOfMoves, "OutOfMoves"},
    {ShopType::LivesShop, "LivesShop"},   {ShopType::BundlesShop, "BundlesShop"},
    {ShopType::InAppShop, "InAppShop"},   {ShopType::None, "None"},
};
constexpr EnumTable<ShopType> EnumTableOf(ShopType) { return {"ShopType", kShopTypeNames}; }

// Why and where a balance changed; the service receives both as sentences (made by the
// player-data side).
struct TransactionInfo {
  PlayerDataUpdateReason reason = PlayerDataUpdateReason::None;
  PlayerDataUpdateLocation location = PlayerDataUpdateLocation::None;
  std::string transactionId;
  std::string reasonDetails;

  TransactionInfo() = default;
  TransactionInfo(PlayerDataUpdateReason r, PlayerDataUpdateLocation l, std::string id = {},
                  std::string details = {})
      : reason(r), location(l), transactionId(std::move(id)), reasonDetails(std::move(details)) {}

  std::string Reason() const;
  // Locations inside a level's screens name the current level after them.
  std::string Location() const;
};

// The balance of a consumable (never below 0) and its display offset (spelled so).
struct SyncConsumable : Request {
  SyncConsumable() = default;
  explicit SyncConsumable(ConsumableType t) : type(t) {}
  ConsumableType type{};
  int32_t count = 0;
  int32_t localDetla = 0;
};

// Spend count when the balance allows it: onSpendConsumable runs first, then the balance goes
// down. Too little opens the type's not-enough window when asked.
struct EvSpendConsumable {
  ConsumableType type{};
  int32_t count = 0;
  int32_t localDelta = 0;
  TransactionInfo info;
  std::function<void()> onSpendConsumable;
  bool showNotEnoughWindow = false;
};

// Add count to the balance.
struct EvAddConsumable {
  int32_t count = 0;
  int32_t localDelta = 0;
  ConsumableType type{};
  TransactionInfo info;
};

// Sent after a spend went through: count is the amount spent.
struct EvConsumableSpent {
  ConsumableType type{};
  int32_t count = 0;
  TransactionInfo info;
};

// Balances changed; the reason is the change's reason sentence.
struct EvConsumableChanged {
  std::string reason;
};

}  // namespace tc
