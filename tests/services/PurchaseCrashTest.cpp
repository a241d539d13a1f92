/*
 * Kills a buying process over and over and checks that the next start on the same files brings
 * every paid order to exactly one grant and a confirmation. PurchaseWorld builds the whole
 * purchase path on two database files in a folder; the child process buys in it until it is
 * killed, and the parent then opens the same folder in a new PurchaseWorld and lets it recover.
 * The files are the one state shared between the two processes and carried from round to round, so
 * orders and balance keep growing and each round checks the full history.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "events/EventManager.h"
#include "platform/ProcessesTogether.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/sdk/ScriptedNimbrel.h"
#include "platform/store/LocalStore.h"
#include "services/IAPHandler.h"
#include "services/NimbrelPlayerDataController.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPack = "com.dazarazovo.qzr.goldpack1";
constexpr const char* kCancelled = "com.dazarazovo.qzr.goldpack6";  // the buyer always cancels
constexpr int32_t kKeysId = 1;
constexpr int32_t kCoinsId = 2;

constexpr const char* kCatalogue = R"({
  "gameData": {"Currencies": [{"id": 1, "name": "Keys"}, {"id": 2, "name": "Coins"}]},
  "packages": [{"id": 1, "packageId": "com.dazarazovo.qzr.goldpack1",
                "Entities": [{"id": 2, "type": "CURRENCY", "amount": 100}]},
               {"id": 2, "packageId": "com.dazarazovo.qzr.goldpack6",
                "Entities": [{"id": 1, "type": "CURRENCY", "amount": 5}]}]})";

// The whole purchase path on files in one folder: the store's ledger, the service's database,
// the purchase handler and the player-data bridge, driven by frames.
class PurchaseWorld {
 public:
  // The store and the service are opened before the SDK client starts, and the packages are
  // fetched before the bridge and the handler exist. Orders left over from a killed run are thus
  // met by a complete path. A database that cannot be opened throws, as a constructor has no
  // result to return.
  explicit PurchaseWorld(const fs::path& dir) {
    EventManager::CleanUp();
    std::string error;
    if (!service_.Open((dir / "service.db").string(), platform::ServiceCatalogue::Parse(kCatalogue, "test"),
                       &error)) {
      throw std::runtime_error(error);
    }
    service_.Behaviour().replyDelayMs = 3;
    service_.SetPaymentCheck([this](std::string_view tx) { return store.PaidProduct(tx); });
    platform::LocalStoreSettings settings;
    settings.initializationDelayMs = 0;
    // The delays of 5 ms for the store and 3 ms for the service are shorter than one 10 ms frame
    // but not zero, so a purchase passes through several states over the frames.
    settings.purchaseDelayMs = 5;
    settings.products = {{kPack, "0.99 €", true}, {kCancelled, "4.99 €", true}};
    settings.outcomes = {{kCancelled, "UserCancelled"}};
    if (!store.Open((dir / "store.db").string(), settings, &error)) throw std::runtime_error(error);
    previous_ = platform::IStore::SetCurrent(&store);
    auto& sdk = platform::Nimbrel::Instance();
    sdk.Initialize();
    sdk.GetAllPackages();
    Pump(2);
    bridge_ = std::make_unique<NimbrelPlayerDataController>();
    handler_ = platform::GameObject::Create("iap")->AddComponent<IAPHandler>();
    handler_->settings.googleProducts = {{kPack, "", ""}, {kCancelled, "", ""}};
    handler_->Initialize();
  }
  ~PurchaseWorld() {
    bridge_.reset();
    EventManager::CleanUp();
    platform::IStore::SetCurrent(previous_);
  }
  void Pump(int frames) {
    for (int i = 0; i < frames; ++i) engine_.Frame(0.01f);
  }
  int64_t Balance(int32_t id) { return service_.Store().Balance(platform::EntityKind::Currency, id); }

  // Declared before the service, so it is destroyed after it: the service's payment check holds a
  // reference to this store.
  platform::LocalStore store;

 private:
  platform::Engine engine_;
  platform::ScopedMemoryPreferences prefs_;
  platform::NimbrelLocalService service_;
  platform::ScopedNative scoped_{service_};
  platform::IStore* previous_ = nullptr;
  std::unique_ptr<NimbrelPlayerDataController> bridge_;
  IAPHandler* handler_ = nullptr;
};

// Purchases overlap on purpose: i = 0 buys the pack and runs 1 frame, i = 1 buys it and runs 2, i
// = 2 tries the cancelled product and runs 3, then the cycle repeats. A kill can therefore fall at
// different stages of an order.
[[noreturn]] void BuyUntilKilled(const fs::path& dir, int fd) {
  PurchaseWorld world(dir);
  for (int64_t i = 0;; ++i) {
    EventManager::Broadcast(EvIapPurchase{i % 3 == 2 ? kCancelled : kPack});
    world.Pump(1 + i % 3);
    // Reports progress to the parent. If the pipe fails, the child leaves with _exit, which skips
    // destructors and the exit handlers inherited from the test process.
    if (write(fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
  }
}

TEST(PurchaseCrashTest, AfterEveryKillEachPaidOrderIsGrantedOnceAndConfirmed) {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path dir = base / ("tc-purchases-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A fixed seed gives the same sequence of values from 0 to 7 in each run; the exact moment of a
  // kill still depends on scheduling.
  std::mt19937 random(20261228);
  constexpr int kRounds = 100;
  size_t orders = 0;
  int killedBeforeConfirm = 0;  // rounds that left a paid order unconfirmed
  for (int round = 0; round < kRounds; ++round) {
    const auto killed = testing::KillWriterAfter([&](int out) { BuyUntilKilled(dir, out); },
                                                 static_cast<int>(random() % 8), 0, -1);
    ASSERT_TRUE(killed.killed) << "the buyer stopped by itself";
    {
      // The inner block closes this ledger before PurchaseWorld opens the same file.
      platform::StoreLedger ledger;
      ASSERT_TRUE(ledger.Open((dir / "store.db").string(), nullptr));
      killedBeforeConfirm += !ledger.Unconfirmed().empty();
    }

    // The next start delivers what was paid and not confirmed, and grants it.
    PurchaseWorld world(dir);
    world.Pump(20);
    const auto all = world.store.Ledger().All();
    int64_t paid = 0;
    for (const auto& order : all) {
      ASSERT_EQ(order.state, "confirmed") << "round " << round << ", order " << order.transactionId;
      ASSERT_EQ(order.productId, kPack) << "round " << round;
      ++paid;
    }
    // The pack gives 100 coins, so 7 paid orders must make 700: 600 would mean a lost grant, 800 a
    // doubled one.
    ASSERT_EQ(world.Balance(kCoinsId), paid * 100) << "round " << round;
    ASSERT_EQ(world.Balance(kKeysId), 0) << "round " << round;  // nothing unpaid
    orders = all.size();
  }
  EXPECT_GT(orders, static_cast<size_t>(kRounds));  // the buyers got somewhere
  // Without a round that left a paid order open, the recovery path would not have been tested at
  // all.
  EXPECT_GT(killedBeforeConfirm, 0);
  RecordProperty("killedBeforeConfirm", killedBeforeConfirm);
  // A failed ASSERT returns before this line, so the databases of a failing round stay on disk.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tc
