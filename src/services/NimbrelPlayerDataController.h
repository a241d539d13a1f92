#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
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
  // Sends of one change the service's storage refused, before the player is told.
  static constexpr int kChangeTries = 3;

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
  void OnSyncBalanceChangesInFlight(SyncBalanceChangesInFlight& r);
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

  // One balance change on its way to the service, counted as pending until it is answered, and
  // sent again (under the same transaction id) when the service's storage refused it.
  struct Change {
    int32_t sdkId = 0;
    ConsumableType type = ConsumableType::None;
    int32_t count = 0;
    bool add = true;
    std::string reason;
    std::string location;
    std::string details;
    std::string transactionId;
    std::function<void(bool)> then;
    int tries = 0;
  };
  std::shared_ptr<Change> MakeChange(int32_t sdkId, ConsumableType type, int32_t count, bool add,
                                     const TransactionInfo& info, std::function<void(bool)> answered);
  void Send(std::shared_ptr<Change> change);
  void BuyBundle(int32_t bundleId, const std::string& reason, const std::string& location,
                 const std::string& transactionId,
                 std::vector<std::pair<ConsumableType, int32_t>> held, int tries);
  // Once per bridge: the Error window says it; the game goes on.
  void ReportNotSaved(const std::string& message);
  void FixUpUserData();
  int32_t RawCount(ConsumableType type) const;

  std::map<ConsumableType, int32_t> consumalesDelta;
  std::map<ConsumableType, int32_t> pending_;  // sent, not yet answered
  bool fixUpRunning_ = false;  // a fix-up's spend waits for the service
  bool reportedNotSaved_ = false;
  int32_t inFlight_ = 0;  // changes and bundle buys sent, not yet answered for good
  std::multiset<std::string> inFlightIds_;
  // Purchases that came before any package list: granted once the list arrives.
  std::vector<EvIapPurchased> waitingForPackages_;
  std::vector<std::function<void()>> unsubscribe_;
  bool disposed_ = false;
};

}  // namespace tc
