/*
 * Carries purchases between the store and the bus. A game start sets up the store, and only its
 * success subscribes the purchase, info and restore handlers. A delivered order is remembered by
 * transaction id, announced, and confirmed to the store when its grant is reported, whether that
 * report comes during the announcement or later. Store callbacks hold a life token, so they do
 * nothing to a component that is gone.
 */
#include "services/IAPHandler.h"

#include <chrono>
#include <ctime>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Preferences.h"
#include "runtime/Format.h"

namespace tc {

namespace {

using platform::Log;

// Null when the device has no store. Initialize checks for that; the other callers run only after
// a store has been set up.
platform::IStore* Store() { return platform::IStore::CurrentOrNull(); }

// Gives the time in the device's own zone, cut to whole seconds (1999 ms counts as second 1). The
// text carries no zone mark, so it cannot be turned back into UTC by itself.
std::string LocalTimeText(int64_t utcMs) {
  const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

}  // namespace

void IAPHandler::Serialize(platform::Archive& a) { a.Field("settings", settingsPath); }

bool IAPHandler::LoadSettings() {
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) return false;
  std::string error;
  const auto text = engine->ReadData(settingsPath, &error);
  if (!text) {
    Log::Error(error);
    return false;
  }
  try {
    // Parse reports bad data by throwing, so the assignment is not reached and the previous
    // settings stay in place.
    settings = IAPSettings::Parse(*text, settingsPath);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    return false;
  }
  return true;
}

void IAPHandler::Awake() {
  LoadSettings();
  EventManager::Subscribe<&IAPHandler::OnStartGame>(this);
}

void IAPHandler::OnDestroy() {
  // Mirrors OnInitialized: these five subscriptions exist only if the store came up, while the one
  // to the game start is made in Awake.
  if (initialized_) {
    EventManager::Unsubscribe<&IAPHandler::OnIapPurchase>(this);
    EventManager::Unsubscribe<&IAPHandler::OnSyncIapInfo>(this);
    EventManager::Unsubscribe<&IAPHandler::OnSyncCanRestoreIapTransactions>(this);
    EventManager::Unsubscribe<&IAPHandler::OnRestoreIapTransactions>(this);
    EventManager::Unsubscribe<&IAPHandler::OnIapGrantCompleted>(this);
  }
  EventManager::Unsubscribe<&IAPHandler::OnStartGame>(this);
}

void IAPHandler::OnStartGame(const EvStartGame&) { Initialize(); }

void IAPHandler::Initialize() {
  if (initialized_) return;
  platform::IStore* store = Store();
  if (!store) {
    Log::Warning("IAPHandler: no store on this device");
    return;
  }
  // Both conditions must hold; ProcessPurchase relies on this to decide whether the receipt's
  // token is passed on.
  isGooglePlayStoreSelected_ = platform::RuntimePlatform::IsAndroid() &&
                               store->SelectedAppStore() == platform::IStore::kGooglePlay;
  std::vector<std::string> ids;
  for (const auto& p : settings.googleProducts) ids.push_back(p.id);
  // The store keeps the callbacks and may call them after this component is destroyed, so each
  // checks the token before it touches `this`.
  auto life = Life();
  platform::StoreListener listener;
  listener.onInitialized = [this, life] {
    if (life.Alive()) OnInitialized();
  };
  listener.onInitializeFailed = [this, life](platform::InitializationFailureReason reason) {
    if (life.Alive()) OnInitializeFailed(reason);
  };
  listener.processPurchase = [this, life](const platform::StoreProduct& product) {
    // Gone: the order stays with the store and comes again.
    return life.Alive() ? ProcessPurchase(product) : platform::PurchaseProcessingResult::Pending;
  };
  listener.onPurchaseFailed = [this, life](const platform::StoreProduct& product,
                                           platform::PurchaseFailureReason reason) {
    if (life.Alive()) OnPurchaseFailed(product, reason);
  };
  store->Initialize(ids, std::move(listener));
}

void IAPHandler::OnInitialized() {
  // A second success report from the store must not subscribe the handlers twice.
  if (initialized_) return;
  initialized_ = true;
  // A deferred purchase grants nothing here; an order is announced only when it reaches
  // ProcessPurchase.
  Store()->RegisterDeferredPurchaseListener([](const platform::StoreProduct&) {});
  EventManager::Subscribe<&IAPHandler::OnIapPurchase>(this);
  EventManager::Subscribe<&IAPHandler::OnSyncIapInfo>(this);
  EventManager::Subscribe<&IAPHandler::OnSyncCanRestoreIapTransactions>(this);
  EventManager::Subscribe<&IAPHandler::OnRestoreIapTransactions>(this);
  EventManager::Subscribe<&IAPHandler::OnIapGrantCompleted>(this);
  // Sent last, so a listener that asks for product info in response already finds the handlers
  // subscribed.
  EventManager::Broadcast(EvIapInitialized{});
}

// Only logs: initialized_ stays false and the purchase handlers stay unsubscribed.
void IAPHandler::OnInitializeFailed(platform::InitializationFailureReason reason) {
  Log::Error("IAPHandler: billing failed to initialize!");
  switch (reason) {
    case platform::InitializationFailureReason::PurchasingUnavailable:
      Log::Error("IAPHandler: billing disabled");
      break;
    case platform::InitializationFailureReason::NoProductsAvailable:
      Log::Error("IAPHandler: no products available for purchase!");
      break;
    case platform::InitializationFailureReason::AppNotKnown:
      Log::Error("IAPHandler: is your App correctly uploaded on the relevant publisher console?");
      break;
  }
}

void IAPHandler::OnIapPurchase(const EvIapPurchase& e) {
  if (purchaseInProgress_) {
    Log::Debug("IAPHandler: another purchase in progress");
    return;
  }
  if (!IsInitialized()) {
    Log::Warning("IAPHandler: not initialized.");
    return;
  }
  const platform::StoreProduct* product = Store()->FindProduct(e.skuId);
  if (!product || !product->availableToPurchase) {
    Log::Warning("IAPHandler: product either is not found or is not available for purchase");
    return;
  }
  // Raised before the call: should the store answer inside it, the outcome handler's reset must
  // come afterwards, or the flag would stay up and block later purchases.
  purchaseInProgress_ = true;
  try {
    Store()->InitiatePurchase(*product);
  } catch (const std::exception& ex) {
    Log::Error("IAPHandler: exception during purchase.");
    Log::Exception(ex.what());
    purchaseInProgress_ = false;
  }
}

platform::PurchaseProcessingResult IAPHandler::ProcessPurchase(const platform::StoreProduct& product) {
  Log::Debug(Format("IAPHandler: purchase OK: {0}", product.id));
  purchaseInProgress_ = false;
  const platform::ReceiptInfo receipt = platform::ParseReceipt(product.receipt);
  // The token goes out only when both the selected store and the receipt name Google Play;
  // otherwise it is empty.
  const std::string token =
      isGooglePlayStoreSelected_ && receipt.store == platform::IStore::kGooglePlay ? receipt.token : "";
  // A receipt without a purchase time falls back to the device clock.
  const int64_t when =
      receipt.purchaseTimeMs > 0
          ? receipt.purchaseTimeMs
          : std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // Must be stored before the broadcast, since OnIapGrantCompleted ignores ids it does not find
  // here. An order delivered again under the same id replaces its entry.
  awaitingGrant_[receipt.transactionId] = product;
  // A grant may be reported inside the broadcast below. For order T1, announcing_ is then T1, so
  // the handler only raises the flag, and the confirmation waits until the preference is saved. A
  // report arriving after the broadcast finds announcing_ cleared and confirms at once.
  announcing_ = receipt.transactionId;
  grantedWhileAnnouncing_ = false;
  EventManager::Broadcast(
      EvIapPurchased{product.id, token, receipt.transactionId, LocalTimeText(when), false});
  announcing_.clear();
  auto& prefs = platform::IPreferences::Current();
  prefs.SetInt(kIapPurchasedKey, 1);
  prefs.Save();
  // Confirmed only once the package is granted: until then the store keeps the order.
  if (grantedWhileAnnouncing_) Confirm(receipt.transactionId);
  // Pending even if the order was just confirmed: completion goes through ConfirmPendingPurchase,
  // not through this result.
  return platform::PurchaseProcessingResult::Pending;
}

void IAPHandler::OnIapGrantCompleted(const EvIapGrantCompleted& e) {
  // Skips orders this component did not announce and those already settled.
  if (!awaitingGrant_.count(e.transactionId)) return;
  if (!e.success) {
    Log::Error(Format("IAPHandler: the grant of the purchase {0} failed; the store will deliver "
                      "it again",
                      e.transactionId));
    // Forgotten without confirming. If this happens during the announcement,
    // grantedWhileAnnouncing_ stays false, so ProcessPurchase does not confirm either.
    awaitingGrant_.erase(e.transactionId);
    return;
  }
  if (e.transactionId == announcing_ && !announcing_.empty()) {
    grantedWhileAnnouncing_ = true;
    return;
  }
  Confirm(e.transactionId);
}

void IAPHandler::Confirm(const std::string& transactionId) {
  const auto it = awaitingGrant_.find(transactionId);
  if (it == awaitingGrant_.end()) return;
  // Copied because the erase destroys the stored product. Erasing before the store call means a
  // repeated grant report finds no entry and cannot confirm twice.
  const platform::StoreProduct product = it->second;
  awaitingGrant_.erase(it);
  Store()->ConfirmPendingPurchase(product);
  Log::Debug("Purchase successful!");
}

void IAPHandler::OnPurchaseFailed(const platform::StoreProduct& product,
                                  platform::PurchaseFailureReason reason) {
  Log::Warning("IAPHandler: purchase failed: " + product.id);
  Log::Warning(platform::ToString(reason));
  EventManager::Broadcast(EvIapFailed{product.id, platform::ToString(reason)});
  purchaseInProgress_ = false;
}

// The result points into `settings`, so it is valid only until they are loaded again. The first
// matching id wins; null means none matched.
const ProductDesc* IAPHandler::FindProductDesc(const std::string& skuId) const {
  const auto& list =
      platform::RuntimePlatform::IsAndroid() ? settings.googleProducts : settings.appleProducts;
  for (const auto& p : list) {
    if (p.id == skuId) return &p;
  }
  return nullptr;
}

void IAPHandler::OnSyncIapInfo(SyncIapInfo& r) {
  // Set even when the lookups below fail, so the asker can tell an unknown product from a store
  // that is not up.
  r.answered = true;
  if (const platform::StoreProduct* product = Store()->FindProduct(r.skuId)) {
    r.product = *product;
  } else {
    Log::Error(Format("Product not found for skuId {0}", r.skuId));
  }
  // Icon and title come from the settings, independently of the store's product: either half can
  // be missing while the other is filled in.
  const ProductDesc* desc = FindProductDesc(r.skuId);
  if (!desc) {
    Log::Error(Format("Product not found {0}", r.skuId));
    return;
  }
  r.sprite = desc->icon;
  r.title = desc->title;
}

void IAPHandler::OnSyncCanRestoreIapTransactions(SyncCanRestoreIapTransactions& r) {
  // Heard only once the store is up: the player may then ask for paid orders that were never
  // delivered, without waiting for the next start.
  r.available = true;
}

void IAPHandler::OnRestoreIapTransactions(const EvRestoreIapTransactions&) {
  Store()->RestoreTransactions([life = Life()](bool success) {
    if (life.Alive()) EventManager::Broadcast(EvAllIapTransactionsRestored{success});
  });
}

void IAPRestoreController::Start() {
  // Asked once, at start: a store that comes up later does not change what the control was told.
  SyncCanRestoreIapTransactions request;
  canRestorePurchases.Invoke(EventManager::SyncBroadcast(request).available);
}

// The outcome comes back separately, as EvAllIapTransactionsRestored.
void IAPRestoreController::RestorePurchase() { EventManager::Broadcast(EvRestoreIapTransactions{}); }

}  // namespace tc
