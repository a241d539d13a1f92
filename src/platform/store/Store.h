#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tc::platform {

// Why the store could not start.
enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };

// Why a purchase did not go through; the names are the store's own.
enum class PurchaseFailureReason {
  PurchasingUnavailable,
  ExistingPurchasePending,
  ProductUnavailable,
  SignatureInvalid,
  UserCancelled,
  PaymentDeclined,
  DuplicateTransaction,
  Unknown,
};

const char* ToString(PurchaseFailureReason reason);
// False when the text names no reason.
bool ParsePurchaseFailureReason(std::string_view text, PurchaseFailureReason& out);
const char* ToString(InitializationFailureReason reason);
bool ParseInitializationFailureReason(std::string_view text, InitializationFailureReason& out);

// One product of the store's catalogue. The receipt is the store's JSON text of the last
// purchase of this product: {"Store", "TransactionID", "Payload": {"purchaseToken",
// "purchaseTime"}}; empty when there is none.
struct StoreProduct {
  std::string id;
  bool availableToPurchase = true;
  std::string receipt;
  std::string priceText;  // localised, e.g. "1.99 €"
};

// How the game answers a delivered purchase: Complete finishes it at once; Pending keeps it
// until ConfirmPendingPurchase, and an unconfirmed purchase is delivered again after the next
// initialisation.
enum class PurchaseProcessingResult { Complete, Pending };

// The game's side of the store: set once per initialisation.
struct StoreListener {
  std::function<void()> onInitialized;
  std::function<void(InitializationFailureReason)> onInitializeFailed;
  std::function<PurchaseProcessingResult(const StoreProduct&)> processPurchase;
  std::function<void(const StoreProduct&, PurchaseFailureReason)> onPurchaseFailed;
};

// The in-app store. Every answer comes later, between frames, never inside a call.
class IStore {
 public:
  static constexpr const char* kGooglePlay = "GooglePlay";

  virtual ~IStore() = default;

  // The store this module sells through ("GooglePlay" for the local one).
  virtual std::string SelectedAppStore() const = 0;
  // Registers the consumable products and starts the initialisation.
  virtual void Initialize(const std::vector<std::string>& consumableIds, StoreListener listener) = 0;
  // A product of the catalogue; null when it has no such id or is not initialised.
  virtual const StoreProduct* FindProduct(std::string_view id) const = 0;
  virtual void InitiatePurchase(const StoreProduct& product) = 0;
  virtual void ConfirmPendingPurchase(const StoreProduct& product) = 0;
  // Restoring earlier transactions; the callback gets the outcome.
  virtual void RestoreTransactions(std::function<void(bool)> done) = 0;
  // Called when a purchase waits for outside approval.
  virtual void RegisterDeferredPurchaseListener(std::function<void(const StoreProduct&)> fn) = 0;

  // The store the game uses; null until one is installed.
  static IStore* CurrentOrNull();
  static IStore* SetCurrent(IStore* store);
};

// What a receipt gives; empty fields when it does not.
struct ReceiptInfo {
  std::string store;
  std::string transactionId;
  std::string token;
  int64_t purchaseTimeMs = 0;  // 0: not given
};
ReceiptInfo ParseReceipt(std::string_view receipt);
std::string MakeReceipt(std::string_view store, std::string_view transactionId,
                        std::string_view token, int64_t purchaseTimeMs);

}  // namespace tc::platform
