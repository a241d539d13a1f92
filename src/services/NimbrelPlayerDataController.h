#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "events/Liveness.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"

namespace tc {

namespace platform {
struct PlayerDataUpdatedData;
}

// Where the game's consumables meet the publishing service's wallet and inventory: answers
// balances, adds and spends with a reason and a location, buys bundles with soft currency,
// grants bought store packages, and keeps the display offsets.
//
// The service's client-side balances change only when it answers, so what was sent and not yet
// answered counts as pending: checks and balances see it, and a refused change is undone.
class NimbrelPlayerDataController : public Living {
 public:
  NimbrelPlayerDataController();
  ~NimbrelPlayerDataController() override;
  NimbrelPlayerDataController(const NimbrelPlayerDataController&) = delete;
  NimbrelPlayerDataController& operator=(const NimbrelPlayerDataController&) = delete;

  void Dispose();

  // The service's id of a type; 0 with an error when it does not know it.
  static int32_t FindItemIdByName(ConsumableType type);
  // The balance with the changes not yet answered, never below 0.
  int32_t GetItemCount(ConsumableType type) const;
  int32_t LocalDelta(ConsumableType type) const;

 private:
  template <auto Method>
  void Listen();

  static void OnSyncItemId(SyncItemId& r);
  void OnSyncConsumable(SyncConsumable& r);
  void OnUpdateLocalDelta(const EvUpdateLocalDelta& e);
  void OnAddConsumable(const EvAddConsumable& e);
  void OnIapPurchased(const EvIapPurchased& e);
  void GrantPackage(const EvIapPurchased& e);
  void OnSpendConsumable(const EvSpendConsumable& e);
  void OnCheckConsumable(const EvCheckConsumable& e);
  void OnBuyConsumableBundle(const EvBuyConsumableBundle& e);
  static void OnSyncBundleDesc(SyncBundleDesc& r);
  static void OnSyncShopEntries(SyncShopEntries& r);
  void OnNimbrelPlayerDataUpdated(const std::string& reason);

  // False when the type is unknown to the service (nothing is sent). `answered` hears the
  // service's answer.
  bool AddItem(int32_t sdkId, ConsumableType type, int32_t count, int32_t localDelta,
               const TransactionInfo& info, std::function<void(bool)> answered = nullptr);
  void SpendConsumable(int32_t sdkId, ConsumableType type, int32_t count, int32_t localDelta,
                       const TransactionInfo& info, std::function<void(bool)> answered = nullptr);
  void AddLocalDelta(ConsumableType type, int32_t localDelta, const std::string& reason);
  static void ShowNotEnoughWindow(ConsumableType type);
  // The service's answer to one change of `delta` on `type`.
  std::function<void(bool)> Answer(ConsumableType type, int32_t delta, std::string reason,
                                   std::function<void(bool)> then = nullptr);
  void FixUpUserData();
  int32_t RawCount(ConsumableType type) const;

  std::map<ConsumableType, int32_t> consumalesDelta;
  std::map<ConsumableType, int32_t> pending_;  // sent, not yet answered
  bool fixUpRunning_ = false;  // a fix-up's spend waits for the service
  // Purchases that came before any package list: granted once the list arrives.
  std::vector<EvIapPurchased> waitingForPackages_;
  std::vector<std::function<void()>> unsubscribe_;
  bool disposed_ = false;
};

}  // namespace tc
