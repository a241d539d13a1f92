#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "platform/store/Store.h"

namespace tc::platform {

// A store a test drives by hand: it answers only when told, remembers what it was asked, and
// keeps unconfirmed purchases to deliver again after the next initialisation, as stores do.
class FakeStore : public IStore {
 public:
  std::vector<StoreProduct> catalogue;  // what initialisation finds
  std::vector<std::string> registered;  // ids of the last Initialize
  int initializeCalls = 0;
  std::vector<std::string> purchases;   // ids handed to InitiatePurchase
  std::vector<std::string> confirmed;   // transaction ids confirmed
  int restoreCalls = 0;
  bool throwOnPurchase = false;

  std::string SelectedAppStore() const override { return kGooglePlay; }

  void Initialize(const std::vector<std::string>& ids, StoreListener listener) override {
    ++initializeCalls;
    registered = ids;
    listener_ = std::move(listener);
    initialized_ = false;
  }
  const StoreProduct* FindProduct(std::string_view id) const override {
    if (!initialized_) return nullptr;
    for (const auto& p : catalogue) {
      if (p.id == id) return &p;
    }
    return nullptr;
  }
  void InitiatePurchase(const StoreProduct& product) override {
    if (throwOnPurchase) throw std::runtime_error("the store is gone");
    purchases.push_back(product.id);
  }
  void ConfirmPendingPurchase(const StoreProduct& product) override {
    const std::string tx = ParseReceipt(product.receipt).transactionId;
    confirmed.push_back(tx);
    pending_.erase(tx);
  }
  void RestoreTransactions(std::function<void(bool)> done) override {
    ++restoreCalls;
    restoreDone_ = std::move(done);
  }
  void RegisterDeferredPurchaseListener(std::function<void(const StoreProduct&)> fn) override {
    deferred_ = std::move(fn);
  }

  // --- the store's answers ---
  void FinishInitialize() {
    initialized_ = true;
    if (listener_.onInitialized) listener_.onInitialized();
    const auto again = pending_;
    for (const auto& [tx, id] : again) Deliver(id, tx);
  }
  void FailInitialize(InitializationFailureReason reason) {
    if (listener_.onInitializeFailed) listener_.onInitializeFailed(reason);
  }
  // A paid purchase handed to the game; kept until confirmed unless answered Complete.
  PurchaseProcessingResult Deliver(const std::string& id, const std::string& transactionId) {
    StoreProduct product = Product(id);
    product.receipt = MakeReceipt(kGooglePlay, transactionId, "token-" + transactionId, 1000);
    pending_[transactionId] = id;
    paid_[transactionId] = id;
    const auto result = listener_.processPurchase ? listener_.processPurchase(product)
                                                  : PurchaseProcessingResult::Pending;
    if (result == PurchaseProcessingResult::Complete) pending_.erase(transactionId);
    return result;
  }
  void Fail(const std::string& id, PurchaseFailureReason reason) {
    if (listener_.onPurchaseFailed) listener_.onPurchaseFailed(Product(id), reason);
  }
  void FinishRestore(bool ok) {
    if (restoreDone_) restoreDone_(ok);
  }
  bool IsPending(const std::string& transactionId) const { return pending_.count(transactionId) > 0; }
  // The product a delivered transaction paid for (the service's payment check).
  std::optional<std::string> PaidProduct(std::string_view transactionId) const {
    const auto it = paid_.find(std::string(transactionId));
    if (it == paid_.end()) return std::nullopt;
    return it->second;
  }
  bool HasDeferredListener() const { return static_cast<bool>(deferred_); }

 private:
  StoreProduct Product(const std::string& id) const {
    for (const auto& p : catalogue) {
      if (p.id == id) return p;
    }
    return StoreProduct{id, true, {}, {}};
  }

  StoreListener listener_;
  bool initialized_ = false;
  std::map<std::string, std::string> pending_;  // transaction id -> product id
  std::map<std::string, std::string> paid_;
  std::function<void(bool)> restoreDone_;
  std::function<void(const StoreProduct&)> deferred_;
};

}  // namespace tc::platform
