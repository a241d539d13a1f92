/*
 * Drives purchases from the buy event through a fake store to a credited balance, and checks that
 * a paid order is credited once and that an order which could not be credited stays pending. The
 * fixture wires the purchase handler and the player-data bridge to a local service over an
 * in-memory database, and the service asks the fake store whether a transaction was paid. A test
 * hands over an order with Deliver and then pumps the service so that its delayed replies arrive.
 * The tests vary the order of these steps: a repeat before the first reply, a bridge destroyed
 * before the replies, a package added after payment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/sdk/ScriptedNimbrel.h"
#include "platform/store/FakeStore.h"
#include "services/IAPHandler.h"
#include "services/NimbrelPlayerDataController.h"

namespace tc {
namespace {

using platform::Nimbrel;

constexpr const char* kPack = "com.dazarazovo.qzr.goldpack6";
constexpr const char* kOrphan = "com.dazarazovo.qzr.maxlive1";  // no package sells it yet
constexpr int32_t kCoinsId = 2;
constexpr int32_t kHintId = 5;

// 500 coins and 1 hint, with a promotion adding 100 coins.
constexpr const char* kCatalogue = R"({
  "gameData": {
    "Currencies": [{"id": 1, "name": "Keys"}, {"id": 2, "name": "Coins"}],
    "Items": [{"id": 5, "name": "Hint"}, {"id": 18, "name": "Gavel"}]},
  "packages": [{"id": 1, "packageId": "com.dazarazovo.qzr.goldpack6",
                "Entities": [{"id": 2, "type": "CURRENCY", "amount": 500},
                             {"id": 5, "type": "ITEM", "amount": 1}]}],
  "promotions": [{"id": 3, "AffectedEntities": [{"id": 1, "type": "PACKAGE", "amount": 0}],
                  "ExtraEntities": [{"id": 2, "type": "CURRENCY", "amount": 100}]}]})";

// The purchase handler, the player-data bridge and the service stand-in on SQLite, with a
// fake store the test answers for.
class PaidOnceTest : public ::testing::Test {
 protected:
  // The catalogue, the payment check and the current store are in place before StartClient and the
  // handler, which work with what is installed by then. FinishInitialize comes last, after the
  // handler has heard EvStartGame.
  void SetUp() override {
    EventManager::CleanUp();
    std::string error;
    catalogue = platform::ServiceCatalogue::Parse(kCatalogue, "test");
    ASSERT_TRUE(service.Open(platform::NimbrelStore::kMemory, catalogue, &error)) << error;
    service.Behaviour().replyDelayMs = 10;
    // The service looks up the product behind a transaction in the same store the handler buys
    // from, so a transaction that store never delivered has nothing to back it.
    service.SetPaymentCheck([this](std::string_view tx) { return store.PaidProduct(tx); });
    previousStore = platform::IStore::SetCurrent(&store);
    store.catalogue = {{kPack, true, {}, "4.99 €"}, {kOrphan, true, {}, "0.99 €"}};
    StartClient();
    handler = platform::GameObject::Create("iap")->AddComponent<IAPHandler>();
    handler->settings.googleProducts = {{kPack, "", ""}, {kOrphan, "", ""}};
    // The subscriptions share the owner and differ by key; the address of the member each one
    // fills serves as its key.
    EventManager::Subscribe<EvIapPurchased>(this, &purchases,
                                            [this](const EvIapPurchased&) { ++purchases; });
    EventManager::Subscribe<EvIapGrantCompleted>(this, &grants, [this](const EvIapGrantCompleted& e) {
      grants.push_back(e.success);
      // Saved before the store hears of it.
      if (e.success) {
        EXPECT_EQ(platform::IPreferences::Current().GetInt("IapPurchased"), 1);
      }
    });
    EventManager::Broadcast(EvStartGame{});
    store.FinishInitialize();
  }
  void TearDown() override {
    // The bridge goes first, while the event manager and the fake store it was built with are
    // still in place.
    bridge.reset();
    EventManager::CleanUp();
    platform::IStore::SetCurrent(previousStore);
  }
  // What the client knows of the service: game data, balances and packages.
  void StartClient() {
    // The package request is pumped before the bridge is built, so the answers are already there
    // when it starts. Called again after bridge.reset(), this plays a client restart.
    sdk.Initialize();
    sdk.GetAllPackages();
    Pump();
    sdk.PromotionsObject.Promotions = catalogue.promotions;
    bridge = std::make_unique<NimbrelPlayerDataController>();
  }
  void Pump() {
    // Ten steps of 10 ms make 100 ms against a reply delay of 10 ms, which leaves room for calls
    // that are sent from the reply to an earlier one.
    for (int i = 0; i < 10; ++i) sdk.DeliverDue(10);
  }
  void Buy(const char* id, const std::string& tx) {
    EventManager::Broadcast(EvIapPurchase{id});
    store.Deliver(id, tx);
    Pump();
  }
  int64_t Coins() { return service.Store().Balance(platform::EntityKind::Currency, kCoinsId); }
  // Hints become gavels on every update: what the grant gave is their sum.
  int64_t HintsAndGavels() {
    return service.Store().Balance(platform::EntityKind::Item, kHintId) +
           service.Store().Balance(platform::EntityKind::Item, 18);
  }

  platform::Engine engine;
  platform::ScopedMemoryPreferences prefs;
  platform::LogCapture log;
  platform::NimbrelLocalService service;
  platform::ScopedNative scoped{service};
  Nimbrel& sdk = Nimbrel::Instance();
  platform::ServiceCatalogue catalogue;
  platform::FakeStore store;
  platform::IStore* previousStore = nullptr;
  std::unique_ptr<NimbrelPlayerDataController> bridge;
  IAPHandler* handler = nullptr;
  int purchases = 0;
  std::vector<bool> grants;
};

TEST_F(PaidOnceTest, APaidOrderIsGrantedOnceAndConfirmedAfterTheGrant) {
  struct Case {
    const char* name;
    int deliveries;  // the store hands the same order over this often
  };
  const Case cases[] = {{"once", 1}, {"twice", 2}};
  int64_t coins = 0;
  int64_t items = 0;
  int n = 0;
  for (const auto& c : cases) {
    const std::string tx = "GPA.order." + std::to_string(++n);
    EventManager::Broadcast(EvIapPurchase{kPack});
    // Both deliveries come before Pump, so the repeat arrives while the first grant still waits
    // for its replies and the order is not yet confirmed.
    for (int i = 0; i < c.deliveries; ++i) store.Deliver(kPack, tx);
    Pump();
    // 500 coins from the package and 100 from the promotion. The balance is 600 after the first
    // case and 1200 after the second; granting the repeat as well would make it 1800.
    coins += 600;
    items += 1;
    EXPECT_EQ(Coins(), coins) << c.name;
    EXPECT_EQ(HintsAndGavels(), items) << c.name;
    EXPECT_FALSE(store.IsPending(tx)) << c.name;
    // At least one confirmation, not exactly one: a repeated delivery may be confirmed again.
    EXPECT_GE(std::count(store.confirmed.begin(), store.confirmed.end(), tx), 1) << c.name;
  }
  EXPECT_EQ(prefs->GetInt("IapPurchased"), 1);
  EXPECT_TRUE(log.Contains("Purchase successful!"));
  // Neither the purchase token nor the receipt reaches the log.
  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.text.find("token-"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("TransactionID"), std::string::npos) << line.text;
  }
}

TEST_F(PaidOnceTest, ACancelledOrDeclinedPurchaseGrantsNothing) {
  for (const auto reason : {platform::PurchaseFailureReason::UserCancelled,
                            platform::PurchaseFailureReason::PaymentDeclined}) {
    EventManager::Broadcast(EvIapPurchase{kPack});
    store.Fail(kPack, reason);
    Pump();
  }
  EXPECT_EQ(purchases, 0);
  EXPECT_EQ(Coins(), 0);
  // Not even a failed grant is reported, unlike the order without a package, which leaves one
  // false here.
  EXPECT_TRUE(grants.empty());
  EXPECT_EQ(prefs->GetInt("IapPurchased"), 0);
}

TEST_F(PaidOnceTest, AnOrderWithoutAPackageWaitsUntilTheDataIsFixedAndIsGrantedOnce) {
  Buy(kOrphan, "GPA.orphan");
  EXPECT_EQ(grants, std::vector<bool>{false});
  EXPECT_TRUE(store.IsPending("GPA.orphan"));
  EXPECT_TRUE(store.confirmed.empty());
  EXPECT_FALSE(log.Contains("Purchase successful!"));

  // The service's data gains the package; the next start delivers the order again.
  platform::Package package;
  package.id = 7;
  package.packageId = kOrphan;
  package.Entities = {{kCoinsId, "CURRENCY", 250}};
  catalogue.packages.push_back(package);
  bridge.reset();
  std::string error;
  ASSERT_TRUE(service.Open(platform::NimbrelStore::kMemory, catalogue, &error)) << error;
  StartClient();
  handler->Initialize();
  store.FinishInitialize();
  Pump();
  store.FinishInitialize();  // and once more: the confirmed order does not come back
  Pump();
  // No 100 extra coins here: the promotion names package 1, and this package has id 7.
  EXPECT_EQ(Coins(), 250);
  EXPECT_EQ(store.confirmed, std::vector<std::string>{"GPA.orphan"});
}

TEST_F(PaidOnceTest, ABridgeGoneBeforeTheAnswersLeavesTheOrderUnconfirmed) {
  EventManager::Broadcast(EvIapPurchase{kPack});
  store.Deliver(kPack, "GPA.restart");
  bridge.reset();  // a restart disposes it before the service answers
  Pump();
  EXPECT_TRUE(store.IsPending("GPA.restart"));
  EXPECT_TRUE(grants.empty());
  StartClient();
  store.FinishInitialize();
  Pump();
  EXPECT_EQ(Coins(), 600);  // the first add was applied; the second delivery adds nothing more
  EXPECT_EQ(store.confirmed, std::vector<std::string>{"GPA.restart"});
}

TEST_F(PaidOnceTest, TheServiceRefusesPurchaseAddsNoPaidOrderBacks) {
  Buy(kPack, "GPA.real");
  const int64_t coins = Coins();
  struct Case {
    const char* name;
    const char* tx;
    int32_t amount;
  };
  // 600 is what a real order of this pack brings, so the first two cases cannot be refused for
  // their amount; 6000 is ten times that.
  const Case cases[] = {
      {"unknown transaction", "GPA.forged", 600},
      {"no transaction", "", 600},
      {"more than the package", "GPA.real.2", 6000},
  };
  store.Deliver(kPack, "GPA.real.2");  // a real order, asked for too much below
  store.confirmed.clear();
  for (const auto& c : cases) {
    std::vector<bool> answers;
    sdk.PlayerDataObject.Wallet.Add(kCoinsId, c.amount, "IAP", "Shop Coins", "IAP", c.tx,
                                    [&](bool ok) { answers.push_back(ok); });
    // The first round also carries the grant of the real order delivered above, hence the extra
    // 600 at the end. Pumping inside the loop matters because the callback writes to answers,
    // which lives for one iteration.
    Pump();
    EXPECT_EQ(answers, std::vector<bool>{false}) << c.name;
  }
  Pump();
  EXPECT_EQ(Coins(), coins + 600);  // only the real order's own grant
  EXPECT_TRUE(log.Contains("purchase grant refused"));
}

}  // namespace
}  // namespace tc
