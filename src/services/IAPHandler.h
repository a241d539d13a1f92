#pragma once

#include <map>
#include <string>

#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Component.h"
#include "runtime/OneArgumentEvents.h"
#include "services/IAPSettings.h"
#include "services/IapEvents.h"

namespace tc {

// Connects the game to the store: registers the products when the game starts, turns purchase
// requests into one store purchase at a time and reports the outcome on the bus. It grants
// nothing itself; an order is confirmed to the store only once the player-data bridge reports
// its package granted, so a failed grant leaves the order to come again.
class IAPHandler : public platform::Component {
 public:
  static constexpr const char* kIapPurchasedKey = "IapPurchased";

  std::string settingsPath = IAPSettings::kDefaultPath;
  IAPSettings settings;

  void Serialize(platform::Archive& a) override;
  // Reads the settings file; false with the error logged when it cannot.
  bool LoadSettings();

  bool IsInitialized() const { return initialized_; }
  bool PurchaseInProgress() const { return purchaseInProgress_; }
  void Initialize();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnStartGame(const EvStartGame&);
  void OnIapPurchase(const EvIapPurchase& e);
  void OnSyncIapInfo(SyncIapInfo& r);
  void OnSyncCanRestoreIapTransactions(SyncCanRestoreIapTransactions& r);
  void OnRestoreIapTransactions(const EvRestoreIapTransactions&);
  void OnIapGrantCompleted(const EvIapGrantCompleted& e);

  void OnInitialized();
  void OnInitializeFailed(platform::InitializationFailureReason reason);
  platform::PurchaseProcessingResult ProcessPurchase(const platform::StoreProduct& product);
  void OnPurchaseFailed(const platform::StoreProduct& product, platform::PurchaseFailureReason reason);
  void Confirm(const std::string& transactionId);
  const ProductDesc* FindProductDesc(const std::string& skuId) const;

  bool initialized_ = false;
  bool isGooglePlayStoreSelected_ = false;
  bool purchaseInProgress_ = false;
  // Delivered purchases waiting for their grant, by transaction id.
  std::map<std::string, platform::StoreProduct> awaitingGrant_;
  // The purchase being announced, and whether its grant came back inside the announcement.
  std::string announcing_;
  bool grantedWhileAnnouncing_ = false;
};

// Offers a restore control on a settings screen.
class IAPRestoreController : public platform::Component {
 public:
  BoolEvent canRestorePurchases;

  // Bound to the restore control.
  void RestorePurchase();

 protected:
  void Start() override;
};

}  // namespace tc
