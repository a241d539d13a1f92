#pragma once

#include <optional>
#include <string>

#include "events/EventManager.h"
#include "gameplay/profile/ProfileEvents.h"  // EvIapPurchase, EvIapPurchased, EvIapFailed
#include "platform/store/Store.h"

namespace tc {

// Restore earlier transactions.
struct EvRestoreIapTransactions {};

// The store finished restoring.
struct EvAllIapTransactionsRestored {
  bool success = false;
};

// The player-data bridge's account of one purchase's grant: success once the service has
// taken every add of the package, false when anything of it was not granted. The purchase
// handler confirms the order only on success.
struct EvIapGrantCompleted {
  std::string transactionId;
  bool success = false;
};

// Display data of one product; every output stays empty when nobody answers.
struct SyncIapInfo : Request {
  std::string skuId;
  std::optional<platform::StoreProduct> product;
  std::optional<std::string> sprite;
  std::optional<std::string> title;
  // Set by the purchase handler: false means the store has not answered its initialisation
  // yet, which is no missing product.
  bool answered = false;
};

// The store answered its initialisation: from now on purchases are heard and products answered.
struct EvIapInitialized {};

struct SyncCanRestoreIapTransactions : Request {
  bool available = false;
};

}  // namespace tc
