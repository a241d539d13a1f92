#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "events/EventManager.h"
#include "runtime/ConsumableType.h"

namespace tc {

// The types the level windows name; the full list belongs to the balance side.
inline constexpr ConsumableType kConsumableKeys = static_cast<ConsumableType>(1);
inline constexpr ConsumableType kConsumableCoins = static_cast<ConsumableType>(2);
inline constexpr ConsumableType kConsumableShuffle = static_cast<ConsumableType>(4);
inline constexpr ConsumableType kConsumableLife = static_cast<ConsumableType>(7);

// Why a balance changed (the values the level windows send).
enum class PlayerDataUpdateReason : int32_t {
  None = 0,
  RewardAds = 1,
  ItemBought = 2,
  ItemUsed = 4,
  LevelComplete = 9,
};

// Where a balance changed.
enum class PlayerDataUpdateLocation : int32_t {
  None = 0,
  PreLevelScreen = 1,
  RefillTimer = 2,
  RefillLifes = 3,
  InLevel = 4,
  FailedScreen = 5,
  MysteryBox = 6,
  UnlockChapter = 12,
  LevelResultsScreen = 15,
  OutOfMovesScreen = 16,
};

struct TransactionInfo {
  PlayerDataUpdateReason reason = PlayerDataUpdateReason::None;
  PlayerDataUpdateLocation location = PlayerDataUpdateLocation::None;
  std::string transactionId;
  std::string reasonDetails;
};

// Adds count to a balance; localDelta moves the type's display offset.
struct EvAddConsumable {
  int32_t count = 0;
  int32_t localDelta = 0;
  ConsumableType type{};
  TransactionInfo info;
};

// Spends count when the balance allows it: the balance side calls onSpendConsumable before it
// spends; otherwise, with showNotEnoughWindow, it opens that consumable's not-enough window.
struct EvSpendConsumable {
  ConsumableType type{};
  int32_t count = 0;
  int32_t localDelta = 0;
  TransactionInfo info;
  std::function<void()> onSpendConsumable;
  bool showNotEnoughWindow = false;
};

// Calls back, during the broadcast, when the balance holds count; else the not-enough window.
struct EvCheckConsumable {
  ConsumableType type{};
  int32_t count = 0;
  std::function<void()> onConsumableChecked;
};

// Balances or display offsets changed.
struct EvConsumableChanged {
  std::string reason;
};

// Moves a type's display offset.
struct EvUpdateLocalDelta {
  ConsumableType type{};
  int32_t localDelta = 0;
  std::string reason;
};

}  // namespace tc

namespace tc {

// The shop a power-up is sold from when the player holds none.
enum class ShopType : int32_t { None = 0, OutOfMoves = 2 };
enum class PowerUpUseReason : int32_t { None = 0, NoMoves = 1 };

// Uses (or sells) a power-up; onComplete runs once it was used.
struct EvUsePowerUp {
  ConsumableType type{};
  PowerUpUseReason reason = PowerUpUseReason::None;
  ShopType shopType = ShopType::None;
  std::function<void()> onComplete;
  bool showShop = false;
  bool isAdAvailable = false;
};

}  // namespace tc
