#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gameplay/profile/Consumables.h"

namespace tc {

struct EvConsumableChanged;

// One consumable transaction at a time for its owner: a spend, a bundle purchase or a life
// check. A request while one runs is dropped. A spend completes inside its own broadcast; a
// bundle purchase completes on the service's answer.
class ConsumableHelper {
 public:
  using Callback = std::function<void()>;

  ConsumableHelper(bool resetTransactionOnCompletion, bool waitChangesWithReason);
  ~ConsumableHelper();
  ConsumableHelper(const ConsumableHelper&) = delete;
  ConsumableHelper& operator=(const ConsumableHelper&) = delete;

  void SpendConsumable(ConsumableType type, int32_t count, const TransactionInfo& info,
                       Callback onTransactionStarted, Callback onTransactionCompleted);
  void BuyBundle(int32_t bundleId, const TransactionInfo& info, Callback onTransactionStarted,
                 Callback onTransactionCompleted);
  void CheckLife(Callback onTransactionCompleted);
  static void AddConsumable(ConsumableType type, int32_t count, const TransactionInfo& info);
  // The sum of every price of the service bundle; 0 without one.
  static int32_t GetBundlePrice(int32_t bundleId);
  void Reset();

  bool TransactionStarted() const { return transactionStarted_; }
  bool PurchaseStarted() const { return purchaseStarted_; }

 private:
  bool Begin(const TransactionInfo& info, Callback onTransactionCompleted);
  void OnStarted(const Callback& onTransactionStarted);
  void OnConsumableChanged(const EvConsumableChanged& e);
  void OnBundlePurchased(int32_t bundleId, bool ok);
  void Complete();
  void Unsubscribe();

  bool resetTransactionOnCompletion_;
  bool waitChangesWithReason_;
  bool transactionStarted_ = false;
  bool purchaseStarted_ = false;
  bool subscribed_ = false;
  bool waitingForBundle_ = false;
  int32_t bundleId_ = 0;
  Callback onTransactionCompleted_;
  std::string transactionReason_;
};

// Sent by the bridge when the service has answered a bundle purchase.
struct EvConsumableBundleBought {
  int32_t bundleId = 0;
  bool ok = false;
};

}  // namespace tc
