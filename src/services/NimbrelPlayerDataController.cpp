/*
 * Turns consumable events into wallet and inventory calls on the Nimbrel SDK, and answers balance
 * and shop queries from the SDK's data. An add or a spend is booked by MakeChange and then goes
 * out through Send, whose final answer removes the booking and broadcasts the outcome. Bundle buys
 * hold their prices in the same pending_ map but have their own send and retry in BuyBundle. A
 * store purchase waits for the package list if there is none, then becomes one add per entity and
 * a single grant report. The display offsets in consumalesDelta stay apart from all this and play
 * no part in balance checks.
 */
#include "services/NimbrelPlayerDataController.h"

#include <algorithm>
#include <memory>

#include "gameplay/profile/ConsumableHelper.h"
#include "gameplay/profile/TransactionIds.h"
#include "platform/engine/Log.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"
#include "services/IapEvents.h"
#include "services/TrackingEvents.h"
#include "ui/Window.h"

namespace tc {

namespace {

platform::Nimbrel& Sdk() { return platform::Nimbrel::Instance(); }

// Tabs are matched by the text of the shop type. The result points into the SDK's own list, so use
// it at once and do not keep it; both callers leave their request untouched on null.
const platform::Tab* FindTab(ShopType shopType) {
  const std::string name = ToString(shopType);
  for (const auto& tab : Sdk().GameDataObject.Shop.Tabs) {
    if (tab.Name == name) return &tab;
  }
  return nullptr;
}

}  // namespace

// The handler is a template argument, so the closure stored for Dispose removes exactly what was
// subscribed here. A new handler added through Listen needs no matching line in Dispose.
template <auto Method>
void NimbrelPlayerDataController::Listen() {
  if constexpr (std::is_member_function_pointer_v<decltype(Method)>) {
    EventManager::Subscribe<Method>(this);
    unsubscribe_.push_back([this] { EventManager::Unsubscribe<Method>(this); });
  } else {
    // Static handlers such as OnSyncItemId are subscribed without an object.
    EventManager::Subscribe<Method>();
    unsubscribe_.push_back([] { EventManager::Unsubscribe<Method>(); });
  }
}

NimbrelPlayerDataController::NimbrelPlayerDataController() {
  Listen<&NimbrelPlayerDataController::OnSyncItemId>();
  Listen<&NimbrelPlayerDataController::OnSyncConsumable>();
  Listen<&NimbrelPlayerDataController::OnUpdateLocalDelta>();
  Listen<&NimbrelPlayerDataController::OnAddConsumable>();
  Listen<&NimbrelPlayerDataController::OnIapPurchased>();
  Listen<&NimbrelPlayerDataController::OnSpendConsumable>();
  Listen<&NimbrelPlayerDataController::OnCheckConsumable>();
  Listen<&NimbrelPlayerDataController::OnBuyConsumableBundle>();
  Listen<&NimbrelPlayerDataController::OnSyncBundleDesc>();
  Listen<&NimbrelPlayerDataController::OnSyncShopEntries>();
  Listen<&NimbrelPlayerDataController::OnSyncBalanceChangesInFlight>();
  // Updates the SDK reports by itself take the same path as an accepted change, so they also
  // trigger the hint fix-up. The key is this, which Dispose uses to remove the callback.
  Sdk().UserDataCallbacks.OnPlayerDataUpdated.Add(
      this,
      [this](const std::string& reason, const platform::PlayerDataUpdatedData&) {
        OnNimbrelPlayerDataUpdated(reason);
      },
      Life());
}

NimbrelPlayerDataController::~NimbrelPlayerDataController() { Dispose(); }

// May be called early by the owner and runs again from the destructor; disposed_ turns the second
// call into a no-op.
void NimbrelPlayerDataController::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  for (auto& off : unsubscribe_) off();
  unsubscribe_.clear();
  Sdk().UserDataCallbacks.OnPlayerDataUpdated.Remove(this);
  // OnIapPurchased registers under the address of waitingForPackages_, not under this, so these
  // two removals need that same key.
  Sdk().PackagesCallbacks.OnPackagesAvailable.Remove(&waitingForPackages_);
  Sdk().PackagesCallbacks.OnPackagesNotAvailable.Remove(&waitingForPackages_);
  MarkDead();  // answers still on their way find nobody
}

// Currencies and items live in separate tables, both looked up by the type's text. Callers take 0
// as unknown and send nothing.
int32_t NimbrelPlayerDataController::FindItemIdByName(ConsumableType type) {
  const std::string name = ToString(type);
  const auto& data = Sdk().GameDataObject;
  if (ConsumableDesc::IsCurrency(type)) {
    if (const auto* c = data.GetCurrency(name)) return c->id;
    LogTemplate::ErrorFormat(
        "NimbrelPlayerDataController.FindItemIdByName: currency with name {0} not found in wallet",
        name);
    return 0;
  }
  if (const auto* i = data.GetItem(name)) return i->id;
  LogTemplate::ErrorFormat(
      "NimbrelPlayerDataController.FindItemIdByName: item with name {0} not found in inventory",
      name);
  return 0;
}

// Answers what the SDK holds now, without pending changes. -1 marks a type the service does not
// know, as distinct from a balance of 0.
int32_t NimbrelPlayerDataController::RawCount(ConsumableType type) const {
  const std::string name = ToString(type);
  const auto& data = Sdk().GameDataObject;
  const auto& player = Sdk().PlayerDataObject;
  if (ConsumableDesc::IsCurrency(type)) {
    const auto* c = data.GetCurrency(name);
    return c ? player.Wallet.GetCurrencyBalance(c->id) : -1;
  }
  const auto* i = data.GetItem(name);
  return i ? player.Inventory.GetItemAmount(i->id) : -1;
}

int32_t NimbrelPlayerDataController::GetItemCount(ConsumableType type) const {
  // Clamped before the pending part is added, so that the -1 of an unknown type does not eat into
  // it: -1 with 5 pending gives 5, not 4.
  int32_t count = std::max(0, RawCount(type));
  if (const auto it = pending_.find(type); it != pending_.end()) count += it->second;
  // Clamped again because pending spends can exceed the balance the SDK shows: 2 with -3 pending
  // gives 0.
  return std::max(0, count);
}

// Uses find because the method is const and a query should not create an entry; a type without an
// offset answers 0.
int32_t NimbrelPlayerDataController::LocalDelta(ConsumableType type) const {
  const auto it = consumalesDelta.find(type);
  return it == consumalesDelta.end() ? 0 : it->second;
}

void NimbrelPlayerDataController::OnSyncItemId(SyncItemId& r) { r.itemId = FindItemIdByName(r.type); }

void NimbrelPlayerDataController::OnSyncConsumable(SyncConsumable& r) {
  r.count = GetItemCount(r.type);
  r.localDetla = LocalDelta(r.type);
}

void NimbrelPlayerDataController::OnUpdateLocalDelta(const EvUpdateLocalDelta& e) {
  AddLocalDelta(e.type, e.localDelta, e.reason);
}

void NimbrelPlayerDataController::AddLocalDelta(ConsumableType type, int32_t localDelta,
                                                const std::string& reason) {
  // A type seen for the first time starts from 0. The broadcast below goes out even for a delta of
  // 0, because AddItem and SpendConsumable count on it to make views read the balance again after
  // a change was booked.
  consumalesDelta[type] += localDelta;
  EventManager::Broadcast(EvConsumableChanged{reason});
}

// Expects a change already booked by MakeChange. The answer shares ownership of it, so the try
// count and the transaction id carry over from one send to the next.
void NimbrelPlayerDataController::Send(std::shared_ptr<Change> change) {
  auto answer = [this, life = Life(), change](bool ok) {
    // Must come before any member is touched, since the answer can arrive after Dispose. In that
    // case nothing is broadcast and change->then is not called.
    if (!life.Alive()) return;
    const platform::NimbrelErrorMessage& refusal = Sdk().Refusal();
    // Only a storage refusal is sent again; any other refusal is final at once. With kChangeTries
    // at 3, the first two storage refusals raise tries to 1 and 2 and resend, and the third gives
    // up, so there are three sends in total.
    const bool storage = !ok && refusal.name == platform::StoreResult::kStorageError;
    // Under its transaction id the change is taken once, however often it is sent.
    if (storage && ++change->tries < kChangeTries) {
      LogUtils::LogErrorFormat("NimbrelPlayerDataController: {0} of {1} not saved ({2}); trying again",
                               change->add ? change->count : -change->count, ToString(change->type),
                               refusal.message);
      // The booking stays in place across a resend, so the change still counts once in pending_
      // and inFlight_.
      Send(change);
      return;
    }
    // Mirrors the sign used in MakeChange: a spend of 3 was booked as -3, and subtracting -3
    // brings the entry back to 0. This happens before any broadcast below, so listeners that ask
    // for the balance get the settled figure.
    const int32_t delta = change->add ? change->count : -change->count;
    pending_[change->type] -= delta;
    if (pending_[change->type] == 0) pending_.erase(change->type);
    --inFlight_;
    // Entities of one store package share a transaction id, so the set can hold it several times.
    // Erasing by iterator drops one copy; erasing by value would drop the ids of adds still
    // waiting.
    if (const auto it = inFlightIds_.find(change->transactionId); it != inFlightIds_.end()) {
      inFlightIds_.erase(it);
    }
    if (!ok) {
      LogUtils::LogErrorFormat("NimbrelPlayerDataController: the service refused {0} of {1} ({2}: {3})",
                               delta, ToString(change->type), change->reason, refusal.message);
      // A storage refusal that gets this far has used up its tries.
      if (storage) ReportNotSaved(refusal.message);
      EventManager::Broadcast(EvBalanceChangeRefused{change->type, change->transactionId});
      // The balance is as it was: views show it again.
      EventManager::Broadcast(EvConsumableChanged{change->reason});
    } else {
      OnNimbrelPlayerDataUpdated(change->reason);
    }
    // Runs last on purpose. FixUpUserData clears its running flag in this callback, so the flag is
    // still set while OnNimbrelPlayerDataUpdated above calls FixUpUserData again.
    if (change->then) change->then(ok);
  };
  auto& player = Sdk().PlayerDataObject;
  const Change& c = *change;
  // Currencies go to the wallet and everything else to the inventory. The count is passed as it is
  // in both directions; the choice of Add or Subtract carries the sign.
  if (ConsumableDesc::IsCurrency(c.type)) {
    if (c.add) {
      player.Wallet.Add(c.sdkId, c.count, c.reason, c.location, c.details, c.transactionId, std::move(answer));
    } else {
      player.Wallet.Subtract(c.sdkId, c.count, c.reason, c.location, c.details, c.transactionId,
                             std::move(answer));
    }
  } else if (c.add) {
    player.Inventory.Add(c.sdkId, c.count, c.reason, c.location, c.details, c.transactionId, std::move(answer));
  } else {
    player.Inventory.Subtract(c.sdkId, c.count, c.reason, c.location, c.details, c.transactionId,
                              std::move(answer));
  }
}

// Adds to the request instead of overwriting it, so figures already in it are kept. Bundle buys
// are part of the count but bring no transaction id.
void NimbrelPlayerDataController::OnSyncBalanceChangesInFlight(SyncBalanceChangesInFlight& r) {
  r.count += inFlight_;
  r.transactionIds.insert(r.transactionIds.end(), inFlightIds_.begin(), inFlightIds_.end());
}

// The flag is never reset and is shared by single changes and bundle buys, so only the first
// failure of either kind is broadcast.
void NimbrelPlayerDataController::ReportNotSaved(const std::string& message) {
  if (reportedNotSaved_) return;
  reportedNotSaved_ = true;
  EventManager::Broadcast(EvProgressNotSaved{message});
}

// Books the change as well as building it, so each result must be passed to Send once: only the
// answer there takes the booking back.
std::shared_ptr<NimbrelPlayerDataController::Change> NimbrelPlayerDataController::MakeChange(
    int32_t sdkId, ConsumableType type, int32_t count, bool add, const TransactionInfo& info,
    std::function<void(bool)> answered) {
  auto change = std::make_shared<Change>();
  change->sdkId = sdkId;
  change->type = type;
  change->count = count;
  change->add = add;
  change->reason = info.Reason();
  change->location = info.Location();
  change->details = info.reasonDetails;
  // Every change carries an id, so that sending it again can never count it twice.
  change->transactionId = info.transactionId.empty() ? TransactionIds::Once() : info.transactionId;
  change->then = std::move(answered);
  // Spends are booked as negative, so a second spend made before the answer sees the reduced
  // balance: 10 held with 6 on the way out leaves 4.
  pending_[type] += add ? count : -count;
  ++inFlight_;
  inFlightIds_.insert(change->transactionId);
  return change;
}

// True means the add was sent, not that the service accepted it. On false, answered is never
// called, so a caller that counts answers has to count this one itself.
bool NimbrelPlayerDataController::AddItem(int32_t sdkId, ConsumableType type, int32_t count,
                                          int32_t localDelta, const TransactionInfo& info,
                                          std::function<void(bool)> answered) {
  // Both checks are needed: OnAddConsumable passes an id of 0 for an unknown name, while
  // GrantPackage passes the entity's own id with a type that may be None.
  if (sdkId == 0 || type == ConsumableType::None) {
    LogUtils::LogErrorFormat("NimbrelPlayerDataController.AddItem: {0} is unknown to the service, "
                             "{1} not added",
                             ToString(type), count);
    // This is the caller's id and may be empty, because a generated one is only made in
    // MakeChange.
    EventManager::Broadcast(EvBalanceChangeRefused{type, info.transactionId});
    return false;
  }
  Send(MakeChange(sdkId, type, count, true, info, std::move(answered)));
  AddLocalDelta(type, localDelta, info.Reason());
  // The count includes the add just booked, so listeners need not wait for the service.
  EventManager::Broadcast(EvConsumableAdded{GetItemCount(type), type, info});
  SyncConsumableDesc desc;
  desc.type = type;
  if (EventManager::SyncBroadcast(desc).desc && !desc.desc->milestoneName.empty()) {
    EventManager::Broadcast(EvTrackMilestone{desc.desc->milestoneName, info.reasonDetails});
  }
  return true;
}

void NimbrelPlayerDataController::OnAddConsumable(const EvAddConsumable& e) {
  // A count of 0 or less is dropped without a refusal event.
  if (e.count <= 0) return;
  AddItem(FindItemIdByName(e.type), e.type, e.count, e.localDelta, e.info);
}

// Does not check the id or the balance itself; callers must have done so. The spent event follows
// the send and does not wait for the service to accept it.
void NimbrelPlayerDataController::SpendConsumable(int32_t sdkId, ConsumableType type,
                                                  int32_t count, int32_t localDelta,
                                                  const TransactionInfo& info,
                                                  std::function<void(bool)> answered) {
  Send(MakeChange(sdkId, type, count, false, info, std::move(answered)));
  AddLocalDelta(type, localDelta, info.Reason());
  EventManager::Broadcast(EvConsumableSpent{type, count, info});
}

void NimbrelPlayerDataController::OnSpendConsumable(const EvSpendConsumable& e) {
  const int32_t id = FindItemIdByName(e.type);
  // The balance already leaves out spends still waiting for an answer, so two quick requests
  // cannot both use the same units. An unknown type or a count below 1 also ends in the window
  // branch.
  if (id != 0 && e.count > 0 && GetItemCount(e.type) >= e.count) {
    // Called before the spend is booked, so a balance read inside the callback is still the old
    // one.
    if (e.onSpendConsumable) e.onSpendConsumable();
    SpendConsumable(id, e.type, e.count, e.localDelta, e.info);
  } else if (e.showNotEnoughWindow) {
    ShowNotEnoughWindow(e.type);
  }
}

// Only tests the balance and reserves nothing, so a later spend has to check again.
void NimbrelPlayerDataController::OnCheckConsumable(const EvCheckConsumable& e) {
  if (e.count < 1 || GetItemCount(e.type) < e.count) {
    ShowNotEnoughWindow(e.type);
  } else if (e.onConsumableChecked) {
    e.onConsumableChecked();
  }
}

void NimbrelPlayerDataController::ShowNotEnoughWindow(ConsumableType type) {
  SyncConsumableDesc desc;
  desc.type = type;
  // The window to open is part of the consumable's description; without one there is nothing to
  // show.
  if (!EventManager::SyncBroadcast(desc).desc) {
    LogUtils::LogErrorFormat("Consumable settings not found {0}", ToString(type));
    return;
  }
  SyncOpenWindow open;
  open.id = desc.desc->notEnoughWindowID;
  EventManager::SyncBroadcast(open);
}

void NimbrelPlayerDataController::OnBuyConsumableBundle(const EvBuyConsumableBundle& e) {
  const auto* bundle = Sdk().GameDataObject.GetBundle(e.bundleId);
  if (!bundle) return;
  // Every price must be covered; the bundle is then bought once.
  for (const auto& price : bundle->Prices) {
    const ConsumableType currency = ConsumableDesc::GetConsumableType(price.CurrencyId);
    // A currency the game has no type for cannot have an entry in pending_, so its balance is read
    // straight from the wallet by id.
    const int32_t balance = currency == ConsumableType::None
                                ? Sdk().PlayerDataObject.Wallet.GetCurrencyBalance(price.CurrencyId)
                                : GetItemCount(currency);
    // The first price not covered opens its window and ends the purchase. Nothing has been held by
    // then, so nothing needs undoing.
    if (balance >= price.Value) continue;
    SyncConsumableDesc desc;
    desc.type = currency;
    if (EventManager::SyncBroadcast(desc).desc) {
      SyncOpenWindow open;
      open.id = desc.desc->notEnoughWindowID;
      EventManager::SyncBroadcast(open);
    } else {
      platform::Log::Warning(Format("Consumable settings not found {0}", price.CurrencyId));
    }
    return;
  }
  if (e.onBuyConsumableStarted) e.onBuyConsumableStarted();
  // The prices count as spent until the service answers.
  std::vector<std::pair<ConsumableType, int32_t>> held;
  for (const auto& price : bundle->Prices) {
    const ConsumableType currency = ConsumableDesc::GetConsumableType(price.CurrencyId);
    if (currency == ConsumableType::None) continue;
    // With a balance of 120 and a price of 50, GetItemCount answers 70 from here on. The amount is
    // also kept in held, so that the answer gives back exactly what was taken.
    pending_[currency] -= price.Value;
    held.emplace_back(currency, price.Value);
  }
  ++inFlight_;
  // The transaction id is fixed here, once, and every retry reuses it.
  BuyBundle(e.bundleId, e.info.Reason(), e.info.Location(),
            e.info.transactionId.empty() ? TransactionIds::Once() : e.info.transactionId, held, 0);
}

void NimbrelPlayerDataController::BuyBundle(int32_t bundleId, const std::string& reason,
                                            const std::string& location,
                                            const std::string& transactionId,
                                            std::vector<std::pair<ConsumableType, int32_t>> held,
                                            int tries) {
  Sdk().PlayerDataObject.BuyBundle(
      bundleId, reason, location, "", transactionId, nullptr,
      [this, life = Life(), bundleId, reason, location, transactionId, held, tries](bool ok) {
        if (!life.Alive()) return;
        const platform::NimbrelErrorMessage& refusal = Sdk().Refusal();
        const bool storage = !ok && refusal.name == platform::StoreResult::kStorageError;
        // tries counts the sends before this one, so 0 and 1 lead to another send and 2 is final:
        // three sends, as for single changes. The prices stay held in between.
        if (storage && tries + 1 < kChangeTries) {
          BuyBundle(bundleId, reason, location, transactionId, held, tries + 1);
          return;
        }
        // The hold ends on either outcome: after a success the wallet itself shows the spend, and
        // after a refusal the price is available again.
        for (const auto& [type, value] : held) {
          pending_[type] += value;
          if (pending_[type] == 0) pending_.erase(type);
        }
        --inFlight_;
        if (!ok) {
          LogUtils::LogErrorFormat("NimbrelPlayerDataController: bundle {0} not bought ({1})", bundleId,
                                   refusal.message);
          if (storage) ReportNotSaved(refusal.message);
          EventManager::Broadcast(EvConsumableChanged{reason});
        } else {
          OnNimbrelPlayerDataUpdated(reason);
        }
        // Sent for success and failure alike, after the hold is released, so listeners see settled
        // balances.
        EventManager::Broadcast(EvConsumableBundleBought{bundleId, ok});
      });
}

void NimbrelPlayerDataController::OnIapPurchased(const EvIapPurchased& e) {
  auto& sdk = Sdk();
  if (sdk.PackagesObject.Packages.empty()) {
    // An order delivered again at start-up may come before anyone asked for the packages.
    waitingForPackages_.push_back(e);
    // Only the first waiting purchase registers the callbacks and asks for the packages; later
    // ones just join the queue.
    if (waitingForPackages_.size() > 1) return;
    // Serves both outcomes. If no list could be had, GrantPackage still runs, so a purchase
    // without a package is reported as not granted instead of waiting forever.
    const auto replay = [this] {
      Sdk().PackagesCallbacks.OnPackagesAvailable.Remove(&waitingForPackages_);
      Sdk().PackagesCallbacks.OnPackagesNotAvailable.Remove(&waitingForPackages_);
      // The queue is emptied before granting, so a purchase that comes in meanwhile starts a new
      // queue and does not disturb this loop.
      auto waiting = std::move(waitingForPackages_);
      waitingForPackages_.clear();
      for (const auto& purchase : waiting) GrantPackage(purchase);
    };
    sdk.PackagesCallbacks.OnPackagesAvailable.Add(&waitingForPackages_, replay, Life());
    sdk.PackagesCallbacks.OnPackagesNotAvailable.Add(&waitingForPackages_, replay, Life());
    // Asked for only after both callbacks are in place, so even an immediate answer is heard.
    sdk.GetAllPackages();
    return;
  }
  GrantPackage(e);
}

void NimbrelPlayerDataController::GrantPackage(const EvIapPurchased& e) {
  auto& sdk = Sdk();
  const std::string tx = e.transactionId;
  const auto* package = sdk.PackagesObject.GetPackageByPackageId(e.productId);
  if (!package || package->Entities.empty()) {
    // Nothing to grant from: the order stays unconfirmed and comes again.
    LogUtils::LogErrorFormat("Package helper not found: no package for product {0}", e.productId);
    EventManager::Broadcast(EvTrackError{"IAP", "Package not found", e.productId});
    EventManager::Broadcast(EvIapGrantCompleted{tx, false});
    return;
  }
  const auto* promotion = sdk.PromotionsObject.GetPackagePromotion(sdk.PackagesObject, package->packageId);
  // The grant is reported once every add has its answer; one refusal fails it.
  struct Grant {
    size_t waiting = 0;
    bool ok = true;
  };
  // Shared by all the answers, because they can arrive after this function has returned.
  auto grant = std::make_shared<Grant>();
  // Set to the full number before the first add, so an early answer cannot bring it to 0 too soon.
  // With three entities answered yes, no, yes, it goes 3, 2, 1, 0 and one report goes out with
  // false.
  grant->waiting = package->Entities.size();
  const auto answered = [grant, tx](bool ok) {
    grant->ok = grant->ok && ok;
    if (--grant->waiting == 0) EventManager::Broadcast(EvIapGrantCompleted{tx, grant->ok});
  };
  for (const auto& entity : package->Entities) {
    int32_t extra = 0;
    if (promotion) {
      // The first extra with the entity's id counts, and it is merged into the same add: 100 with
      // an extra of 20 is sent as 120.
      for (const auto& x : promotion->ExtraEntities) {
        if (x.id == entity.id) {
          extra = x.amount;
          break;
        }
      }
    }
    // Under the store's transaction id the service applies a grant once, however often the
    // purchase is reported.
    const TransactionInfo info(PlayerDataUpdateReason::IAP, PlayerDataUpdateLocation::Shop_Coins,
                               tx, "IAP");
    if (!AddItem(entity.id, ConsumableDesc::GetConsumableType(entity), entity.amount + extra, 0,
                 info, answered)) {
      // AddItem sent nothing and will not call back, so the refusal is counted here; otherwise the
      // grant would never be reported.
      answered(false);
    }
  }
}

void NimbrelPlayerDataController::OnSyncBundleDesc(SyncBundleDesc& r) {
  const auto* tab = FindTab(static_cast<ShopType>(r.shopType));
  if (!tab) return;
  const int32_t priceId = FindItemIdByName(r.priceType);
  for (const auto& entry : tab->Entries) {
    if (entry.Label != r.bundleName) continue;
    const auto* bundle = Sdk().GameDataObject.GetBundle(entry.Id);
    // The same label can be listed once per currency, so the label alone does not settle it. The
    // bundle's first price must be in the requested currency; if no entry fits, r.desc stays as it
    // came.
    if (!bundle || bundle->Prices.empty() || bundle->Prices.front().CurrencyId != priceId) continue;
    r.desc = BundleDesc{bundle->Id, bundle->Prices.front().Value,
                        bundle->Entities.empty() ? 0 : bundle->Entities.front().Amount};
    return;
  }
}

void NimbrelPlayerDataController::OnSyncShopEntries(SyncShopEntries& r) {
  const auto* tab = FindTab(r.shopType);
  if (!tab) return;
  std::vector<const platform::Entry*> entries;
  for (const auto& entry : tab->Entries) entries.push_back(&entry);
  // Sorts pointers, which leaves the SDK's list in its own order. The sort is stable, so entries
  // with equal positions keep the order of the tab.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto* a, const auto* b) { return a->Position < b->Position; });
  r.entries.clear();
  // A tab may sell one good for two currencies: the good is one entry, at its first place.
  for (const auto* entry : entries) {
    const auto type = EnumUtils::Parse<ConsumableType>(entry->Label);
    // Goods at positions 1, 2 and 3 labelled A, B, A give the list A, B.
    if (std::find(r.entries.begin(), r.entries.end(), type) == r.entries.end()) r.entries.push_back(type);
  }
}

void NimbrelPlayerDataController::OnNimbrelPlayerDataUpdated(const std::string& reason) {
  platform::Log::Debug("OnNimbrelPlayerDataUpdated");
  // Runs before the broadcast, so hints being converted are already booked as spent when listeners
  // read their balances.
  FixUpUserData();
  EventManager::Broadcast(EvConsumableChanged{reason});
}

void NimbrelPlayerDataController::FixUpUserData() {
  // Hints are no longer sold: whatever hints a player holds become gavels. The gavels are
  // added only once the service has taken the hints, so a refused or repeated spend adds none.
  if (fixUpRunning_) return;
  // Reads the balance with pending changes, so hints already on their way out are not converted a
  // second time.
  const int32_t hints = GetItemCount(ConsumableType::Hint);
  if (hints <= 0) return;
  const int32_t hintId = FindItemIdByName(ConsumableType::Hint);
  if (hintId == 0) return;
  fixUpRunning_ = true;
  const TransactionInfo info(PlayerDataUpdateReason::FixUpUserData, PlayerDataUpdateLocation::None);
  SpendConsumable(hintId, ConsumableType::Hint, hints, 0, info, [this, hints, info](bool ok) {
    // Cleared after a refusal too, so the next player data update can try again. A refusal does
    // not itself call FixUpUserData, so this cannot loop.
    fixUpRunning_ = false;
    if (ok) ConsumableHelper::AddConsumable(ConsumableType::Gavel, hints, info);
  });
}

}  // namespace tc
