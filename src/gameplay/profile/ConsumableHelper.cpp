/*
 * Carries one consumable transaction for an owner from request to completion. Begin claims the
 * helper and stores the completion callback, then a request is broadcast. Whoever accepts it calls
 * back into OnStarted, which subscribes to the one event that can finish the transaction. The
 * handler of that event filters out foreign changes and ends in Complete, or in Reset when the
 * purchase was refused.
 */
#include "gameplay/profile/ConsumableHelper.h"

#include "events/EventManager.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "platform/sdk/Nimbrel.h"

namespace tc {

namespace {
// Only the addresses of these two matter: they name a subscription so that Unsubscribe can find it
// again. They must stay separate objects.
const char kChangedKey = 0;
const char kBoughtKey = 0;
}  // namespace

ConsumableHelper::ConsumableHelper(bool resetTransactionOnCompletion, bool waitChangesWithReason)
    : resetTransactionOnCompletion_(resetTransactionOnCompletion),
      waitChangesWithReason_(waitChangesWithReason) {}

// The event handlers capture this, so none may stay subscribed once the object is gone.
ConsumableHelper::~ConsumableHelper() { Unsubscribe(); }

// Returns false while a transaction is held, leaving the callback and reason of the running one
// untouched.
bool ConsumableHelper::Begin(const TransactionInfo& info, Callback onTransactionCompleted) {
  if (transactionStarted_) return false;
  onTransactionCompleted_ = std::move(onTransactionCompleted);
  transactionReason_ = info.Reason();
  transactionStarted_ = true;
  purchaseStarted_ = false;
  return true;
}

// Subscribing here and not in Begin means a request nobody accepted leaves no subscription behind.
void ConsumableHelper::OnStarted(const Callback& onTransactionStarted) {
  purchaseStarted_ = true;
  if (onTransactionStarted) onTransactionStarted();
  if (waitingForBundle_) {
    EventManager::Subscribe<EvConsumableBundleBought>(
        this, &kBoughtKey,
        [this](const EvConsumableBundleBought& e) { OnBundlePurchased(e.bundleId, e.ok); });
  } else {
    EventManager::Subscribe<EvConsumableChanged>(
        this, &kChangedKey, [this](const EvConsumableChanged& e) { OnConsumableChanged(e); });
  }
  subscribed_ = true;
}

void ConsumableHelper::SpendConsumable(ConsumableType type, int32_t count,
                                       const TransactionInfo& info, Callback onTransactionStarted,
                                       Callback onTransactionCompleted) {
  if (!Begin(info, std::move(onTransactionCompleted))) return;
  waitingForBundle_ = false;
  EvSpendConsumable spend;
  spend.type = type;
  spend.count = count;
  spend.info = info;
  spend.onSpendConsumable = [this, started = std::move(onTransactionStarted)] { OnStarted(started); };
  spend.showNotEnoughWindow = true;
  EventManager::Broadcast(std::move(spend));
  // Still false when the request was not accepted during the broadcast; the helper is then freed
  // for the next one.
  if (!purchaseStarted_) Reset();
}

void ConsumableHelper::BuyBundle(int32_t bundleId, const TransactionInfo& info,
                                 Callback onTransactionStarted, Callback onTransactionCompleted) {
  if (!Begin(info, std::move(onTransactionCompleted))) return;
  // Completes on the service's answer for this bundle, so that a refused purchase is not
  // reported done by some other balance change.
  waitingForBundle_ = true;
  bundleId_ = bundleId;
  EvBuyConsumableBundle buy;
  buy.bundleId = bundleId;
  buy.info = info;
  buy.onBuyConsumableStarted = [this, started = std::move(onTransactionStarted)] {
    OnStarted(started);
  };
  EventManager::Broadcast(std::move(buy));
  if (!purchaseStarted_) Reset();
}

void ConsumableHelper::CheckLife(Callback onTransactionCompleted) {
  SyncUnlimitedLives unlimited;
  // Unlimited lives complete the check before Begin, so no transaction state is touched.
  if (EventManager::SyncBroadcast(unlimited).enabled) {
    if (onTransactionCompleted) onTransactionCompleted();
    return;
  }
  if (!Begin(TransactionInfo(PlayerDataUpdateReason::LevelFailed, PlayerDataUpdateLocation::None),
             std::move(onTransactionCompleted))) {
    return;
  }
  EvCheckConsumable check;
  check.type = ConsumableType::Life;
  check.count = 1;
  check.onConsumableChecked = [this] {
    // Moved out first, because Reset clears the stored callback.
    Callback done = std::move(onTransactionCompleted_);
    onTransactionCompleted_ = nullptr;
    if (resetTransactionOnCompletion_) Reset();
    if (done) done();
  };
  EventManager::Broadcast(std::move(check));
  // An answer counts only during the broadcast. If the check was not passed, the completion is
  // dropped here uncalled.
  Reset();
}

void ConsumableHelper::AddConsumable(ConsumableType type, int32_t count,
                                     const TransactionInfo& info) {
  // Filled by position, so it depends on the field order of EvAddConsumable.
  EventManager::Broadcast(EvAddConsumable{count, 0, type, info});
}

int32_t ConsumableHelper::GetBundlePrice(int32_t bundleId) {
  const auto* bundle = platform::Nimbrel::Instance().GameDataObject.GetBundle(bundleId);
  // An unknown bundle and one without prices both give 0; prices of 100 and 20 give 120.
  if (!bundle) return 0;
  int32_t sum = 0;
  for (const auto& price : bundle->Prices) sum += price.Value;
  return sum;
}

// Abandons the transaction without calling its completion. bundleId_ may keep its old value, as
// only the handler removed here reads it.
void ConsumableHelper::Reset() {
  Unsubscribe();
  transactionStarted_ = false;
  purchaseStarted_ = false;
  waitingForBundle_ = false;
  onTransactionCompleted_ = nullptr;
  transactionReason_.clear();
}

void ConsumableHelper::OnConsumableChanged(const EvConsumableChanged& e) {
  // Without waitChangesWithReason_ the first balance change of any kind completes the spend.
  if (waitChangesWithReason_ && e.reason != transactionReason_) return;
  Complete();
}

void ConsumableHelper::OnBundlePurchased(int32_t bundleId, bool ok) {
  if (bundleId != bundleId_) return;
  if (!ok) {
    // Refused by the service: nothing was bought, the owner's completion never runs.
    Reset();
    return;
  }
  Complete();
}

// The callback runs last, after the state is settled, so it can start a new transaction. If
// resetTransactionOnCompletion_ is false, the helper stays claimed and refuses requests until the
// owner calls Reset.
void ConsumableHelper::Complete() {
  Unsubscribe();
  Callback done = std::move(onTransactionCompleted_);
  onTransactionCompleted_ = nullptr;
  if (resetTransactionOnCompletion_) Reset();
  if (done) done();
}

void ConsumableHelper::Unsubscribe() {
  // Makes repeated calls harmless: Complete unsubscribes and may then do so again through Reset.
  if (!subscribed_) return;
  EventManager::Unsubscribe<EvConsumableChanged>(this, &kChangedKey);
  EventManager::Unsubscribe<EvConsumableBundleBought>(this, &kBoughtKey);
  subscribed_ = false;
}

}  // namespace tc
