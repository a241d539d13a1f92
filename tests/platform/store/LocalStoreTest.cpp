/*
 * Checks the local store from starting up to a confirmed order, along with its ledger file, its
 * settings and its receipts. A purchase runs through the store's call queue, which a test advances
 * by hand, and ends in the ledger and at a listener whose calls are noted as lines of text. The
 * rule behind most of it is that a paid order stays open in the ledger, and is delivered again,
 * until it is confirmed. Each store test works in a folder of its own, and opening a second store
 * on the same ledger stands for a new run of the game.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"
#include "platform/present/PresentComponents.h"
#include "platform/store/LocalPurchaseSheet.h"
#include "platform/store/LocalStore.h"

namespace tc::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCoins = "com.dazarazovo.qzr.goldpack1";
constexpr const char* kLives = "com.dazarazovo.qzr.maxlive1";

// The delays of 100 and 200 ms are what the tests below advance by to get an answer to starting up
// and to a purchase.
LocalStoreSettings Settings() {
  LocalStoreSettings s;
  s.initializationDelayMs = 100;
  s.purchaseDelayMs = 200;
  s.products = {{kCoins, "0.99 €", true}, {kLives, "1.99 €", true}};
  return s;
}

// What the store told its listener, in order.
struct Heard {
  std::vector<std::string> lines;
  // Pending leaves an order open until ConfirmPendingPurchase. It is read at each delivery, so a
  // test may change it at any time before the purchase.
  PurchaseProcessingResult answer = PurchaseProcessingResult::Pending;

  // The callbacks point back at this object, so it must stay where it is while the store can still
  // call them.
  StoreListener Listener() {
    StoreListener l;
    l.onInitialized = [this] { lines.push_back("initialized"); };
    l.onInitializeFailed = [this](InitializationFailureReason r) {
      lines.push_back(std::string("init failed ") + ToString(r));
    };
    l.processPurchase = [this](const StoreProduct& p) {
      const ReceiptInfo r = ParseReceipt(p.receipt);
      // The transaction id closes the line, so a test can tell two orders for the same product
      // apart.
      lines.push_back("paid " + p.id + " " + r.transactionId);
      EXPECT_EQ(r.store, IStore::kGooglePlay);
      // The receipts are checked on each delivery. This is why the restore test puts a token of 32
      // characters into the ledger by hand.
      EXPECT_EQ(r.token.size(), 32u);
      return answer;
    };
    l.onPurchaseFailed = [this](const StoreProduct& p, PurchaseFailureReason r) {
      lines.push_back("failed " + p.id + " " + ToString(r));
    };
    return l;
  }
};

class LocalStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Prefers the memory-backed folder where there is one. The process id and the test's name in
    // the path keep tests running at the same time out of each other's ledger.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    dir = base / ("tc-local-store-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so what an earlier run may have left is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Ledger() const { return (dir / LocalStore::kLedgerName).string(); }
  void Open(LocalStore& store, LocalStoreSettings s = Settings()) {
    std::string error;
    // A failed ASSERT here leaves only this helper; the test that called it carries on.
    ASSERT_TRUE(store.Open(Ledger(), std::move(s), &error)) << error;
  }

  fs::path dir;
};

TEST_F(LocalStoreTest, APaidOrderNotConfirmedComesAgainAfterTheNextInitialisation) {
  std::string tx;
  {
    LocalStore store;
    Open(store);
    Heard heard;
    store.Initialize({kCoins, kLives}, heard.Listener());
    store.Calls().Advance(99);
    EXPECT_TRUE(heard.lines.empty());  // never inside the call, only after the delay
    store.Calls().Advance(1);
    ASSERT_EQ(heard.lines, std::vector<std::string>{"initialized"});
    store.InitiatePurchase(*store.FindProduct(kCoins));
    // Refused because the sheet for the coins is still open. The refusal is heard before the
    // payment, which still comes after its 200 ms.
    store.InitiatePurchase(*store.FindProduct(kLives));  // one sheet at a time
    store.Calls().Advance(200);
    ASSERT_EQ(heard.lines.size(), 3u);
    EXPECT_EQ(heard.lines[1], std::string("failed ") + kLives + " ExistingPurchasePending");
    // The store makes up the transaction id, so it is taken from the ledger to build the expected
    // line.
    tx = store.Ledger().All().at(0).transactionId;
    EXPECT_EQ(heard.lines[2], std::string("paid ") + kCoins + " " + tx);
    EXPECT_EQ(store.PaidProduct(tx), std::optional<std::string>(kCoins));
    // An id the ledger doesn't hold gives an empty optional, not some product.
    EXPECT_FALSE(store.PaidProduct("GPA.forged"));
  }
  // A new run on the same ledger: delivered again until confirmed.
  for (int run = 0; run < 2; ++run) {
    // Opens the ledger that the block above left behind when its store was destroyed. Run 0 gets
    // the open order again and confirms it, so run 1 hears nothing but the start.
    LocalStore store;
    Open(store);
    Heard heard;
    store.Initialize({kCoins, kLives}, heard.Listener());
    // The open order arrives in the same step as the start, right after it, without a purchase or
    // a restore being asked for.
    store.Calls().Advance(100);
    std::vector<std::string> expected{"initialized"};
    if (run == 0) expected.push_back(std::string("paid ") + kCoins + " " + tx);
    EXPECT_EQ(heard.lines, expected) << "run " << run;
    // Confirming goes by product, with no transaction id in the call.
    if (run == 0) store.ConfirmPendingPurchase(*store.FindProduct(kCoins));
  }
}

// A restore hands over again what was paid and never confirmed, and nothing confirmed; before
// the store is up it reports a failure.
TEST_F(LocalStoreTest, ARestoreDeliversOnlyTheUnconfirmedOrders) {
  LocalStore store;
  Open(store);
  auto& ledger = store.Ledger();
  const std::string token(32, 'a');
  // The orders are written straight to the ledger, which stands for purchases made in earlier
  // runs. Two are then confirmed and the third is left open.
  ASSERT_TRUE(ledger.AddPaid({"GPA.old.1", kCoins, token, 1000, "paid"}));
  ASSERT_TRUE(ledger.AddPaid({"GPA.old.2", kLives, token, 2000, "paid"}));
  ASSERT_TRUE(ledger.AddPaid({"GPA.open.3", kCoins, token, 3000, "paid"}));
  ASSERT_TRUE(ledger.Confirm("GPA.old.1"));
  ASSERT_TRUE(ledger.Confirm("GPA.old.2"));
  std::vector<bool> outcomes;
  store.RestoreTransactions([&](bool ok) { outcomes.push_back(ok); });
  store.Calls().Advance(100);
  // Asked before Initialize, the restore reports false once, and does so through the queue like
  // the other answers.
  EXPECT_EQ(outcomes, std::vector<bool>{false});

  Heard heard;
  store.Initialize({kCoins, kLives}, heard.Listener());
  store.Calls().Advance(100);
  const std::vector<std::string> started{"initialized", std::string("paid ") + kCoins + " GPA.open.3"};
  // Only GPA.open.3 comes at the start. GPA.old.1 is for the same product, so what counts is the
  // state of the order and not that of the product.
  ASSERT_EQ(heard.lines, started);
  store.RestoreTransactions([&](bool ok) { outcomes.push_back(ok); });
  store.Calls().Advance(100);
  EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
  std::vector<std::string> again = started;
  again.push_back(std::string("paid ") + kCoins + " GPA.open.3");
  // The same order is handed over a second time because the listener answered Pending and nothing
  // has confirmed it since.
  EXPECT_EQ(heard.lines, again);

  store.ConfirmPendingPurchase(*store.FindProduct(kCoins));
  store.RestoreTransactions([&](bool ok) { outcomes.push_back(ok); });
  store.Calls().Advance(100);
  EXPECT_EQ(heard.lines, again) << "all three are confirmed now";
  // A restore that finds nothing to deliver is still a success.
  EXPECT_EQ(outcomes.back(), true);
}

TEST_F(LocalStoreTest, ACompleteAnswerFinishesTheOrderAtOnce) {
  LocalStore store;
  Open(store);
  Heard heard;
  // Stands in for the confirming call: the order is closed as soon as the listener returns. It
  // stays in the ledger as a record, so All still has 1 entry while Unconfirmed has none.
  heard.answer = PurchaseProcessingResult::Complete;
  store.Initialize({kCoins}, heard.Listener());
  store.Calls().Advance(100);
  store.InitiatePurchase(*store.FindProduct(kCoins));
  store.Calls().Advance(200);
  EXPECT_TRUE(store.Ledger().Unconfirmed().empty());
  EXPECT_EQ(store.Ledger().All().size(), 1u);
}

TEST_F(LocalStoreTest, TheFileDecidesFailuresAndOnlyTheNewestInitialisationAnswers) {
  struct Case {
    const char* failure;
    std::vector<std::string> ids;
    const char* heard;
  };
  const Case cases[] = {
      {"PurchasingUnavailable", {kCoins}, "init failed PurchasingUnavailable"},
      {"AppNotKnown", {kCoins}, "init failed AppNotKnown"},
      {"", {"com.dazarazovo.qzr.nonesuch"}, "init failed NoProductsAvailable"},
      {"", {kCoins}, "initialized"},
  };
  for (const auto& c : cases) {
    LocalStore store;
    LocalStoreSettings s = Settings();
    s.initializationFailure = c.failure;
    Open(store, s);
    Heard heard;
    store.Initialize(c.ids, heard.Listener());
    // A second call before the first is answered. Both listeners write to the same list, so a
    // single line shows that the earlier call was dropped.
    store.Initialize(c.ids, heard.Listener());
    store.Calls().Advance(100);
    EXPECT_EQ(heard.lines, std::vector<std::string>{c.heard}) << c.failure;
  }
}

TEST_F(LocalStoreTest, TheBuyersChoiceComesFromTheFile) {
  LocalStore store;
  LocalStoreSettings s = Settings();
  s.outcome = "PaymentDeclined";
  // An entry for a product goes before the general outcome: the lives are cancelled by the user,
  // while the coins fall back to PaymentDeclined.
  s.outcomes = {{kLives, "UserCancelled"}};
  Open(store, s);
  Heard heard;
  store.Initialize({kCoins, kLives}, heard.Listener());
  store.Calls().Advance(100);
  for (const char* id : {kCoins, kLives}) {
    store.InitiatePurchase(*store.FindProduct(id));
    // Lets each sheet finish before the next purchase, since a second one would be refused while
    // the first is open.
    store.Calls().Advance(200);
  }
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"initialized",
                                                   std::string("failed ") + kCoins + " PaymentDeclined",
                                                   std::string("failed ") + kLives + " UserCancelled"}));
  EXPECT_TRUE(store.Ledger().All().empty());  // nothing charged
}

// The purchase sheet shows the product and its price while the purchase is under way. In the
// game window the person's answer decides (buy takes the file's outcome, cancel is a
// cancellation, and no delay ends it); headless the file does and the sheet goes with it.
TEST_F(LocalStoreTest, ThePurchaseSheetShowsTheProductAndAPersonAnswersIt) {
  RegisterPresentComponents();
  RegisterLocalStoreComponents();
  // In the cases with a person the settings are the same as without one, so what differs comes
  // from the answer given on the sheet.
  struct Case {
    bool person;
    const char* answer;  // "buy", "cancel" or nothing
    std::string heard;
  };
  const Case cases[] = {
      {false, "", std::string("paid ") + kCoins},
      {true, "buy", std::string("paid ") + kCoins},
      {true, "cancel", std::string("failed ") + kCoins + " UserCancelled"},
      {true, "", ""},  // nobody answered: still open after the file's delay
  };
  for (const auto& c : cases) {
    Engine engine(TC_DATA_DIR);
    // The order paid in an earlier case is still unconfirmed, and on the same ledger it would be
    // delivered again at the next start.
    fs::remove_all(dir);  // each case on a ledger of its own
    fs::create_directories(dir);
    LocalStore store;
    Open(store);
    store.SetPersonBuys(c.person);
    Heard heard;
    store.Initialize({kCoins}, heard.Listener());
    store.Calls().Advance(100);
    store.InitiatePurchase(*store.FindProduct(kCoins));
    // The sheet is looked up after a frame has run, and a second frame below lets it go once there
    // is an answer.
    engine.Frame(0.f);
    GameObject* sheet = store.SheetOrNull();
    ASSERT_NE(sheet, nullptr);
    Transform* price = sheet->GetTransform().Find("Sheet/Price");
    ASSERT_NE(price, nullptr);
    // The price is the text from the settings, shown as it stands.
    EXPECT_EQ(price->GetGameObject().GetComponent<Text>()->GetText(), "0.99 €");
    auto* answer = sheet->GetComponent<LocalPurchaseSheet>();
    if (std::string(c.answer) == "buy") answer->Buy();
    if (std::string(c.answer) == "cancel") answer->Cancel();
    // Runs the full purchase delay. In the case where nobody answers, this shows that the file's
    // outcome does not step in.
    store.Calls().Advance(200);
    engine.Frame(0.f);
    const std::string last = heard.lines.back();
    // Compares only the start of the line, as the transaction id that follows "paid" can't be
    // known beforehand. With nothing expected, the last line must still be the one from starting
    // up.
    EXPECT_EQ(last.substr(0, c.heard.empty() ? last.size() : c.heard.size()),
              c.heard.empty() ? "initialized" : c.heard) << c.person << " " << c.answer;
    EXPECT_EQ(store.SheetOrNull() == nullptr, !c.heard.empty()) << c.person << " " << c.answer;
  }
}

// A damaged ledger is set aside and a new one started; the orders it still shows are told in
// the log (a paid one there was never granted), and a file that shows none says so.
TEST(StoreLedgerTest, ADamagedLedgerIsSetAsideAndTheOrdersItStillShowsAreLogged) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("ledger-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "store.db").string();
  int64_t indexPage = 0;
  int64_t pageSize = 0;
  {
    StoreLedger ledger;
    ASSERT_TRUE(ledger.Open(file, nullptr));
    ASSERT_TRUE(ledger.AddPaid({"GPA.1", "com.dazarazovo.qzr.goldpack1", "t1", 1000, "paid"}));
    ASSERT_TRUE(ledger.AddPaid({"GPA.2", "com.dazarazovo.qzr.goldpack6", "t2", 2000, "paid"}));
    ASSERT_TRUE(ledger.Confirm("GPA.2"));
  }
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    // Asks SQLite where the index begins, so that the damage can be aimed at it. The ledger was
    // closed by the end of the block above, and the file is opened directly here.
    sqlite3_prepare_v2(raw, "SELECT rootpage FROM sqlite_master WHERE type = 'index'", -1, &q, nullptr);
    if (sqlite3_step(q) == SQLITE_ROW) indexPage = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    sqlite3_prepare_v2(raw, "PRAGMA page_size", -1, &q, nullptr);
    if (sqlite3_step(q) == SQLITE_ROW) pageSize = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    sqlite3_close(raw);
  }
  // Stays 0 if no index was found, and page 1 holds the database header and the schema; spoiling
  // that would be a different kind of damage.
  ASSERT_GT(indexPage, 1);
  // The index's page spoilt, the orders' own pages whole.
  {
    // Opened for both reading and writing, because writing alone would empty the file.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite numbers its pages from 1: with pages of 4096 bytes, page 3 begins at byte 8192.
    f.seekp((indexPage - 1) * pageSize);
    const std::string junk(static_cast<size_t>(pageSize), 'Z');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  LogCapture log;
  StoreLedger ledger;
  std::string error;
  ASSERT_TRUE(ledger.Open(file, &error)) << error;
  // Open succeeds with a fresh ledger. The two orders aren't carried over; they live on in the log
  // and in the file set aside.
  EXPECT_TRUE(ledger.All().empty());
  EXPECT_TRUE(log.Contains(file)) << "the message names the file";
  EXPECT_TRUE(log.Contains("still shows 2 order(s)"));
  EXPECT_TRUE(log.Contains("order GPA.1 of com.dazarazovo.qzr.goldpack1 at 1000 ms, paid"));
  // The log gives each order's state, so a confirmed one can be told from one that was paid and
  // left open.
  EXPECT_TRUE(log.Contains("order GPA.2 of com.dazarazovo.qzr.goldpack6 at 2000 ms, confirmed"));
  // Lets go of the file before it is overwritten; the same object opens it again below.
  ledger.Close();

  // Not a database at all: nothing to show, and it is said.
  std::ofstream(file, std::ios::trunc) << "not a ledger";
  // A capture of its own, so the lines logged for the first damage can't satisfy the check.
  LogCapture again;
  ASSERT_TRUE(ledger.Open(file, &error)) << error;
  EXPECT_TRUE(again.Contains("no order could be read"));
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    // SQLite's side files may be set aside together with the ledger. They are left out, so the
    // count is one for each damaged ledger, 2 in all.
    aside += n.rfind("store.db.unreadable-", 0) == 0 && !n.ends_with("-wal") && !n.ends_with("-shm");
  }
  EXPECT_EQ(aside, 2);
  fs::remove_all(dir);
}

// Both the field and the file have to be named in the message, so that whoever edits the settings
// can find the place.
TEST(LocalStoreSettingsTest, UnknownNamesAreRefusedWithTheirField) {
  struct Case {
    const char* json;
    const char* field;
  };
  const Case cases[] = {
      {R"({"outcome": "Maybe"})", "outcome"},
      {R"({"outcomes": [{"id": "x", "outcome": "Later"}]})", "outcomes"},
      {R"({"initializationFailure": "Gone"})", "initializationFailure"},
      {R"({"purchaseDelayMs": -1})", "purchaseDelayMs"},
  };
  for (const auto& c : cases) {
    try {
      LocalStoreSettings::Parse(c.json, "services/store.json");
      ADD_FAILURE() << c.json;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("services/store.json"), std::string::npos) << e.what();
    }
  }
}

TEST(ReceiptTest, AReceiptGivesItsTransactionTokenAndTime) {
  // Builds a receipt and reads it back, so the writer and the reader are held to the same layout.
  const ReceiptInfo r = ParseReceipt(MakeReceipt("GooglePlay", "GPA.1", "tok", 1234));
  EXPECT_EQ(r.store, "GooglePlay");
  EXPECT_EQ(r.transactionId, "GPA.1");
  EXPECT_EQ(r.token, "tok");
  EXPECT_EQ(r.purchaseTimeMs, 1234);
  // A receipt that can't be read gives empty fields and doesn't throw. The last one is sound JSON,
  // but its id is a number where a text belongs.
  for (const char* bad : {"", "not json", "[]", R"({"TransactionID": 5})"}) {
    const ReceiptInfo empty = ParseReceipt(bad);
    EXPECT_TRUE(empty.transactionId.empty() && empty.token.empty()) << bad;
  }
}

}  // namespace
}  // namespace tc::platform
