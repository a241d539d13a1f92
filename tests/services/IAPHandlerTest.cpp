/*
 * Drives the purchase handler through the event bus and a fake store, then checks what it
 * announces, logs, saves and confirms. A start event makes the handler initialise the store, and
 * purchase requests are heard once the store has answered. A delivered order is announced, and it
 * is confirmed to the store after a grant for its transaction id is reported. The last test leaves
 * the fake aside and compares the shipped settings, store and package data with each other.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/store/FakeStore.h"
#include "platform/store/LocalStore.h"
#include "services/IAPHandler.h"

namespace tc {
namespace {

using platform::FakeStore;
using platform::PurchaseFailureReason;

constexpr const char* kCoins = "com.dazarazovo.qzr.goldpack6";
constexpr const char* kLives = "com.dazarazovo.qzr.maxlive1";

// A purchase handler on a fake store, with what it announces recorded.
class IAPHandlerTest : public ::testing::Test {
 protected:
  // The fake store must be current before the handler is created and started, so that the
  // handler's calls land in it. The two product lists overlap in kCoins with different titles and
  // icons, which lets a test tell which list answered.
  void SetUp() override {
    EventManager::CleanUp();
    previous = platform::IStore::SetCurrent(&store);
    // The third product is in the catalogue but marked unavailable, so a request for it has to be
    // refused although the store knows it.
    store.catalogue = {{kCoins, true, {}, "4.99 €"}, {kLives, true, {}, "0.99 €"},
                       {"com.dazarazovo.qzr.gone", false, {}, "1.99 €"}};
    handler = platform::GameObject::Create("iap")->AddComponent<IAPHandler>();
    handler->settings.googleProducts = {{kCoins, "coins_icon", "Coins (Android)"},
                                        {kLives, "lives_icon", "Lives"}};
    handler->settings.appleProducts = {{kCoins, "coins_icon_ios", "Coins (Apple)"},
                                       {"com.dazarazovo.qzr.apple", "x", "Apple only"}};
    EventManager::Subscribe<EvIapPurchased>(this, &purchased, [this](const EvIapPurchased& e) {
      purchased.push_back(e);
    });
    EventManager::Subscribe<EvIapFailed>(this, &failed, [this](const EvIapFailed& e) {
      failed.push_back(e);
    });
  }
  // The previous store is put back while the member store is still alive, so the current store is
  // not left pointing at a destroyed object.
  void TearDown() override {
    EventManager::CleanUp();
    platform::IStore::SetCurrent(previous);
  }
  // Two steps, because the store answers later than it is asked: the event starts initialisation
  // and FinishInitialize plays the store's answer. Tests that look at the time in between send the
  // event alone.
  void StartAndInitialize() {
    EventManager::Broadcast(EvStartGame{});
    store.FinishInitialize();
  }
  static void Buy(const std::string& id) { EventManager::Broadcast(EvIapPurchase{id}); }

  platform::Engine engine;
  platform::ScopedMemoryPreferences prefs;
  platform::LogCapture log;
  FakeStore store;
  platform::IStore* previous = nullptr;
  IAPHandler* handler = nullptr;
  std::vector<EvIapPurchased> purchased;
  std::vector<EvIapFailed> failed;
};

TEST_F(IAPHandlerTest, OnePurchaseAtATimeAndTheNextIsServedAfterIt) {
  StartAndInitialize();
  // The registered ids are those of the Google list in its order; the product found in the Apple
  // list alone is not registered.
  EXPECT_EQ(store.registered, (std::vector<std::string>{kCoins, kLives}));
  Buy(kCoins);
  // The second request is dropped, not queued: after the first order is delivered, kLives has to
  // be requested again before the store sees it.
  Buy(kLives);  // the store is still showing the first
  EXPECT_EQ(store.purchases, std::vector<std::string>{kCoins});
  EXPECT_TRUE(log.Contains("IAPHandler: another purchase in progress"));

  store.Deliver(kCoins, "T1");
  ASSERT_EQ(purchased.size(), 1u);
  EXPECT_EQ(purchased[0].productId, kCoins);
  EXPECT_EQ(purchased[0].transactionId, "T1");
  EXPECT_EQ(purchased[0].token, "token-T1");  // a Google Play receipt gives its token
  EXPECT_FALSE(purchased[0].restore);
  // The preference is saved on delivery, before any grant has been reported.
  EXPECT_EQ(prefs->GetInt("IapPurchased"), 1);
  Buy(kLives);
  EXPECT_EQ(store.purchases, (std::vector<std::string>{kCoins, kLives}));

  // A failure frees the handler as well.
  store.Fail(kLives, PurchaseFailureReason::UserCancelled);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].error, "UserCancelled");
  EXPECT_TRUE(log.Contains("IAPHandler: purchase failed: com.dazarazovo.qzr.maxlive1"));
  Buy(kCoins);
  // The third entry is the second kCoins request, which could get through because the failure
  // ended the kLives purchase.
  EXPECT_EQ(store.purchases.size(), 3u);
}

TEST_F(IAPHandlerTest, RefusedRequestsStartNothingAndLeaveTheHandlerFree) {
  // Before initialisation nothing is heard and the display data stays empty.
  EventManager::Broadcast(EvStartGame{});
  // The start event has been sent but the store has not answered, so this request reaches no
  // purchase call and the query below comes back with its fields unset.
  Buy(kCoins);
  SyncIapInfo early;
  early.skuId = kCoins;
  EventManager::SyncBroadcast(early);
  EXPECT_FALSE(early.product || early.sprite || early.title || early.answered);
  EXPECT_TRUE(store.purchases.empty());

  // The store's answer is told to whoever waits for it (the shop), and requests are answered.
  int told = 0;
  // The listener is added before the store answers, since the announcement is made once at that
  // moment and a later subscriber would miss it.
  EventManager::Subscribe<EvIapInitialized>(this, &told, [&told](const EvIapInitialized&) { ++told; });
  store.FinishInitialize();
  EXPECT_EQ(told, 1);
  SyncIapInfo late;
  late.skuId = kCoins;
  EXPECT_TRUE(EventManager::SyncBroadcast(late).answered);
  // One id is missing from the catalogue and the other is in it but unavailable. Both end in the
  // same log line, and neither may leave the handler marked as busy, or the purchases further down
  // would be refused.
  for (const char* id : {"com.dazarazovo.qzr.nonesuch", "com.dazarazovo.qzr.gone"}) {
    log.Clear();
    Buy(id);
    EXPECT_TRUE(log.Contains("IAPHandler: product either is not found or is not available for purchase")) << id;
    EXPECT_FALSE(handler->PurchaseInProgress()) << id;
  }
  // An exception from the store has to clear the busy mark too. The same product is then bought
  // normally, and the single recorded purchase shows that the throwing call left no entry in the
  // fake.
  store.throwOnPurchase = true;
  Buy(kCoins);
  EXPECT_TRUE(log.Contains("IAPHandler: exception during purchase."));
  EXPECT_FALSE(handler->PurchaseInProgress());
  store.throwOnPurchase = false;
  Buy(kCoins);
  EXPECT_EQ(store.purchases, std::vector<std::string>{kCoins});
}

TEST_F(IAPHandlerTest, DisplayDataComesFromTheAndroidList) {
  StartAndInitialize();
  struct Case {
    const char* id;
    bool product;
    const char* title;  // null: none
    std::vector<const char*> errors;
  };
  const Case cases[] = {
      {kCoins, true, "Coins (Android)", {}},  // in both lists: the Android one answers
      {"com.dazarazovo.qzr.apple", false, nullptr,
       {"Product not found for skuId com.dazarazovo.qzr.apple", "Product not found com.dazarazovo.qzr.apple"}},
      {"com.dazarazovo.qzr.nonesuch", false, nullptr,
       {"Product not found for skuId com.dazarazovo.qzr.nonesuch", "Product not found com.dazarazovo.qzr.nonesuch"}},
  };
  for (const auto& c : cases) {
    // Clearing the log for each case makes the exact error count below belong to this query alone:
    // 0 for kCoins, 2 for an id that is not in the Android list.
    log.Clear();
    SyncIapInfo info;
    info.skuId = c.id;
    EventManager::SyncBroadcast(info);
    EXPECT_EQ(info.product.has_value(), c.product) << c.id;
    if (c.title) {
      EXPECT_EQ(info.title, std::optional<std::string>(c.title));
      EXPECT_EQ(info.sprite, std::optional<std::string>("coins_icon"));
    } else {
      EXPECT_FALSE(info.title || info.sprite) << c.id;
    }
    for (const char* e : c.errors) EXPECT_TRUE(log.Contains(e)) << e;
    EXPECT_EQ(log.Count(platform::LogLevel::Error), static_cast<int>(c.errors.size())) << c.id;
  }
}

TEST_F(IAPHandlerTest, EachInitialisationFailureIsLoggedAndTriedAgainOnTheNextStart) {
  struct Case {
    platform::InitializationFailureReason reason;
    const char* line;
  };
  const Case cases[] = {
      {platform::InitializationFailureReason::PurchasingUnavailable, "IAPHandler: billing disabled"},
      {platform::InitializationFailureReason::NoProductsAvailable,
       "IAPHandler: no products available for purchase!"},
      {platform::InitializationFailureReason::AppNotKnown,
       "IAPHandler: is your App correctly uploaded on the relevant publisher console?"},
  };
  // Counts the start events sent, to be compared with the store's initialise calls. A failure
  // leaves the handler uninitialised, so each of the three starts asks again; the successful start
  // makes the fourth call, and the start after it adds none.
  int starts = 0;
  for (const auto& c : cases) {
    log.Clear();
    EventManager::Broadcast(EvStartGame{});
    ++starts;
    store.FailInitialize(c.reason);
    EXPECT_TRUE(log.Contains("IAPHandler: billing failed to initialize!"));
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
    EXPECT_FALSE(handler->IsInitialized());
    EXPECT_EQ(store.initializeCalls, starts);
  }
  StartAndInitialize();
  EXPECT_TRUE(handler->IsInitialized());
  EXPECT_TRUE(store.HasDeferredListener());
  EventManager::Broadcast(EvStartGame{});  // initialised: not again
  EXPECT_EQ(store.initializeCalls, starts + 1);
}

TEST_F(IAPHandlerTest, TheRestoreControlIsOfferedOnceTheStoreIsUpAndARestoreIsReported) {
  std::vector<bool> offered;
  // Creates a fresh control, attaches the listener and then runs a frame, so that the control's
  // first report is caught. Both controls of this test write to the same vector: the one placed
  // too early reports false, the later one true.
  const auto place = [&] {
    auto* restore = platform::GameObject::Create("settings")->AddComponent<IAPRestoreController>();
    restore->canRestorePurchases.AddListener([&](bool v) { offered.push_back(v); });
    engine.Frame(0.02f);
    return restore;
  };
  place();  // nobody answers before the store is up
  StartAndInitialize();
  IAPRestoreController* restore = place();
  EXPECT_EQ(offered, (std::vector<bool>{false, true}));

  std::vector<bool> restored;
  EventManager::Subscribe<EvAllIapTransactionsRestored>(
      this, &restored, [&](const EvAllIapTransactionsRestored& e) { restored.push_back(e.success); });
  restore->RestorePurchase();
  EXPECT_EQ(store.restoreCalls, 1);
  store.FinishRestore(true);
  EXPECT_EQ(restored, std::vector<bool>{true});
}

TEST_F(IAPHandlerTest, AnOrderIsConfirmedOnlyWhenItsGrantIsReported) {
  StartAndInitialize();
  Buy(kCoins);
  store.Deliver(kCoins, "T1");
  EXPECT_TRUE(store.confirmed.empty());  // paid, not yet granted
  // A failed grant makes the handler let go of the order without confirming it. The success
  // reported next for T1 therefore has no effect, and the order stays pending in the store.
  EventManager::Broadcast(EvIapGrantCompleted{"T1", false});
  EXPECT_TRUE(log.Contains("IAPHandler: the grant of the purchase T1 failed"));
  EXPECT_FALSE(log.Contains("Purchase successful!"));
  EventManager::Broadcast(EvIapGrantCompleted{"T1", true});  // too late: the order comes again
  EXPECT_TRUE(store.confirmed.empty());
  EXPECT_TRUE(store.IsPending("T1"));

  // Delivered again after the next initialisation, and granted this time.
  store.FinishInitialize();
  // The same transaction is announced a second time, so a listener can see one transaction id more
  // than once.
  EXPECT_EQ(purchased.size(), 2u);
  EventManager::Broadcast(EvIapGrantCompleted{"T1", true});
  EXPECT_EQ(store.confirmed, std::vector<std::string>{"T1"});
  EXPECT_TRUE(log.Contains("Purchase successful!"));
}

TEST_F(IAPHandlerTest, AGrantReportedDuringTheAnnouncementIsConfirmedAfterThePreferenceIsSaved) {
  StartAndInitialize();
  // Turns from -1 to 0 when the listener below has run; it does not hold the preference itself.
  int preferenceAtConfirm = -1;
  // The grant is reported from inside the announcement, while the handler is still working on the
  // delivery. The confirmation has to wait: inside the listener the store has none yet, and after
  // Deliver returns it has T9.
  EventManager::Subscribe<EvIapPurchased>(this, &preferenceAtConfirm, [&](const EvIapPurchased& e) {
    EventManager::Broadcast(EvIapGrantCompleted{e.transactionId, true});
    EXPECT_TRUE(store.confirmed.empty());
    preferenceAtConfirm = 0;
  });
  Buy(kCoins);
  store.Deliver(kCoins, "T9");
  EXPECT_EQ(preferenceAtConfirm, 0);
  EXPECT_EQ(store.confirmed, std::vector<std::string>{"T9"});
  EXPECT_EQ(prefs->GetInt("IapPurchased"), 1);
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

// A file that cannot be opened gives an empty string, not an error, so a wrong path shows up in
// the parsing or the checks that follow.
std::string ReadData(const std::string& relative) {
  std::ifstream in(std::string(TC_DATA_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(IapProductsTest, EveryShippedProductIsSoldAndHasAPackage) {
  const IAPSettings settings = IAPSettings::Parse(ReadData(IAPSettings::kDefaultPath), "iap");
  const auto store = platform::LocalStoreSettings::Parse(ReadData(platform::LocalStore::kSettingsPath), "store");
  const auto catalogue =
      platform::ServiceCatalogue::Parse(ReadData(platform::NimbrelLocalService::kCataloguePath), "catalogue");
  std::vector<std::string> sold;
  for (const auto& p : store.products) sold.push_back(p.id);
  std::vector<std::string> packages;
  for (const auto& p : catalogue.packages) packages.push_back(p.packageId);
  // With an empty product list the check below would find no problems and prove nothing.
  ASSERT_FALSE(settings.googleProducts.empty());
  EXPECT_EQ(IapProductProblems(settings, sold, packages), std::vector<std::string>{});

  // And the check finds what is missing.
  EXPECT_EQ(IapProductProblems(settings, {}, packages).size(), settings.googleProducts.size());
  // Taking away the last package must break exactly one product, which shows that packages are
  // checked apart from the sold list.
  packages.pop_back();
  EXPECT_EQ(IapProductProblems(settings, sold, packages).size(), 1u);
}

}  // namespace
}  // namespace tc
