#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"

namespace tc {

// Consumable payloads. The balances live in the publishing service; the player-data bridge
// answers and carries out all of these. (SyncConsumable and the add, spend and change
// payloads are declared with the field's consumable events, which the power-ups share.)

// Buys a service bundle with in-game currency.
struct EvBuyConsumableBundle {
  int32_t bundleId = 0;
  TransactionInfo info;
  std::function<void()> onBuyConsumableStarted;
};

// Calls back when the balance allows count.
struct EvCheckConsumable {
  ConsumableType type = ConsumableType::None;
  int32_t count = 0;
  std::function<void()> onConsumableChecked;
};

// After an add: count is the new balance.
struct EvConsumableAdded {
  int32_t count = 0;
  ConsumableType type = ConsumableType::None;
  TransactionInfo info;
};

struct EvUpdateLocalDelta {
  ConsumableType type = ConsumableType::None;
  int32_t localDelta = 0;
  std::string reason;
};

// The service's currency or item id of a type; 0 when unknown.
struct SyncItemId : Request {
  ConsumableType type = ConsumableType::None;
  int32_t itemId = 0;
};

// The labels of a shop tab's entries, by position.
struct SyncShopEntries : Request {
  ShopType shopType = ShopType::Default;
  std::vector<ConsumableType> entries;
};

// The view settings of a consumable; null when nobody has them.
struct SyncConsumableDesc : Request {
  ConsumableType type = ConsumableType::None;
  const ConsumableDesc* desc = nullptr;
};

// Whether unlimited lives run; answered by the life system.
struct SyncUnlimitedLives : Request {
  bool enabled = false;
};

// A funnel milestone reached by gaining a consumable.
struct EvTrackMilestone {
  std::string milestoneName;
  std::string milestoneDescription;
};

}  // namespace tc

namespace tc {

// --- Lives ---

struct EvLifeTimerChanged {
  int64_t timeLeft = 0;
};

struct EvCurrentLivesCountChanged {};

// The count of extra life slots changed.
struct EvIapOneLifeUpMaxPurchase {};

// Releases one life whose loss the bars still hide.
struct EvUpdateLives {};

// The player bought lives during unlimited lives.
struct EvResetUnlimitedLives {};

struct SyncLifeTimer : Request {
  int64_t timeLeft = 0;
};

struct SyncLivesToRefill : Request {
  int32_t count = 0;
};

// Until lives are full; 0 when nobody answers.
struct SyncRefillLifesTime : Request {
  int64_t timeLeft = 0;
};

}  // namespace tc
