/*
 * Plays an app store from settings and an SQLite ledger. InitiatePurchase shows a sheet, starts a
 * timer, or both; either way ends in Conclude, which writes the paid order to the ledger before
 * Deliver hands it to the listener's processPurchase. An order leaves the paid state only through
 * StoreLedger::Confirm, after a Complete answer or a ConfirmPendingPurchase; until then Initialize
 * and RestoreTransactions deliver it again. Open must come first, since AddPaid refuses without a
 * database, and a purchase succeeds only once initialisation has filled the catalogue.
 */
#include "platform/store/LocalStore.h"

#include <sqlite3.h>

#include "platform/engine/Archive.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/store/LocalPurchaseSheet.h"
#include "platform/sdk/SqlStatement.h"

namespace tc::platform {

void LocalStoreSettings::Product::Serialize(Archive& a) {
  a.Field("id", id).Field("price", price).Field("available", available);
}

void LocalStoreSettings::Outcome::Serialize(Archive& a) {
  a.Field("id", id).Field("outcome", outcome);
}

void LocalStoreSettings::Serialize(Archive& a) {
  a.Field("selectedAppStore", selectedAppStore);
  a.Field("initializationDelayMs", initializationDelayMs);
  a.Field("initializationFailure", initializationFailure);
  a.Field("purchaseDelayMs", purchaseDelayMs).Field("outcome", outcome);
  a.Field("outcomes", outcomes).Field("products", products);
  // The checks below are for reading alone; writing stops here.
  if (!a.IsReading()) return;
  InitializationFailureReason init{};
  if (!initializationFailure.empty() && !ParseInitializationFailureReason(initializationFailure, init)) {
    a.Fail("initializationFailure", "unknown reason \"" + initializationFailure + "\"");
  }
  // "Paid" is no PurchaseFailureReason, so it is let through before the name is looked up. The
  // parsed reason is thrown away here; Conclude parses the text again when it needs the value.
  const auto checkOutcome = [&](const std::string& o, std::string_view key) {
    PurchaseFailureReason r{};
    if (o != "Paid" && !ParsePurchaseFailureReason(o, r)) {
      a.Fail(key, "expected \"Paid\" or a failure reason, not \"" + o + "\"");
    }
  };
  checkOutcome(outcome, "outcome");
  for (const auto& o : outcomes) checkOutcome(o.outcome, "outcomes");
  if (initializationDelayMs < 0 || purchaseDelayMs < 0) a.Fail("purchaseDelayMs", "a delay cannot be negative");
}

LocalStoreSettings LocalStoreSettings::Parse(std::string_view text, std::string_view source) {
  LocalStoreSettings s;
  FromJson(ParseJson(text, source), s, source);
  return s;
}

// The first entry for the id wins; a product without one gets the general outcome.
std::string LocalStoreSettings::OutcomeOf(std::string_view id) const {
  for (const auto& o : outcomes) {
    if (o.id == id) return o.outcome;
  }
  return outcome;
}

// ---- ledger ----

StoreLedger::~StoreLedger() { Close(); }

void StoreLedger::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool StoreLedger::Open(const std::string& path, std::string* error) {
  Close();
  path_ = path;
  OwnDatabase opened = OpenOwnDatabase(path, "the store ledger");
  if (!opened.db) {
    if (error) *error = opened.error;
    return false;
  }
  db_ = opened.db;
  // Write-ahead logging needs a file, so a memory ledger skips it. The result is not checked: the
  // ledger works in the default journal mode too.
  if (path != kMemory) sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  const char* schema =
      "CREATE TABLE IF NOT EXISTS orders(transaction_id TEXT PRIMARY KEY, product_id TEXT NOT "
      "NULL, token TEXT NOT NULL, purchase_time INTEGER NOT NULL, state TEXT NOT NULL)";
  if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    if (error) *error = "cannot set up the store ledger: " + WriteRefusedMessage(db_, path);
    Close();
    return false;
  }
  // Reported only once the new ledger stands; a failed set-up returns before this.
  if (!opened.setAside.empty()) ReportOrdersOf(opened.setAside);
  return true;
}

void StoreLedger::ReportOrdersOf(const std::filesystem::path& aside) {
  // Whatever the damaged file still shows is told, so that no paid order goes unnoticed.
  sqlite3* old = nullptr;
  std::vector<Order> orders;
  bool read = false;
  if (sqlite3_open_v2(aside.c_str(), &old, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    Stmt q(old, "SELECT transaction_id, product_id, token, purchase_time, state FROM orders ORDER BY rowid");
    int rc = q.Step();
    for (; rc == SQLITE_ROW; rc = q.Step()) {
      orders.push_back({q.ColText(0), q.ColText(1), q.ColText(2), q.ColInt(3), q.ColText(4)});
    }
    // Only SQLITE_DONE means that the rows were read to the end. If damage stops the reading after
    // three rows, those three are still logged, with the note that no more could be read.
    read = rc == SQLITE_DONE;
  }
  // SQLite usually gives a handle even when opening fails, so the close stands outside the block;
  // closing null does nothing. The block also ends the statement's life before its connection
  // closes.
  sqlite3_close(old);
  if (!read && orders.empty()) {
    Log::Error("LocalStore: no order could be read from the unreadable ledger " + aside.string());
    return;
  }
  Log::Warning("LocalStore: the unreadable ledger " + aside.string() + " still shows " +
               std::to_string(orders.size()) + " order(s)" + (read ? "" : ", and no more could be read"));
  for (const Order& o : orders) {
    Log::Warning("LocalStore: order " + o.transactionId + " of " + o.productId + " at " +
                 std::to_string(o.purchaseTimeMs) + " ms, " + o.state);
  }
}

// The state is written as a literal, so order.state is ignored. The transaction id is the primary
// key: a second insert of the same id fails and returns false.
bool StoreLedger::AddPaid(const Order& order) {
  if (!db_) return false;
  Stmt q(db_, "INSERT INTO orders VALUES(?, ?, ?, ?, 'paid')");
  q.Text(1, order.transactionId).Text(2, order.productId).Text(3, order.token).Int(4, order.purchaseTimeMs);
  if (q.Step() == SQLITE_DONE) return true;
  Log::Error("LocalStore: " + WriteRefusedMessage(db_, path_));
  return false;
}

bool StoreLedger::Confirm(std::string_view transactionId) {
  if (!db_) return false;
  Stmt q(db_, "UPDATE orders SET state = 'confirmed' WHERE transaction_id = ? AND state = 'paid'");
  q.Text(1, transactionId);
  if (q.Step() != SQLITE_DONE) {
    // The order stays paid and comes again; its grant is taken once all the same.
    Log::Error("LocalStore: " + WriteRefusedMessage(db_, path_));
    return false;
  }
  // The UPDATE matches only a row still paid, so this is true once per order; an unknown id or a
  // second confirmation changes no row and gives false.
  return sqlite3_changes(db_) == 1;
}

// Reads columns by position, so each statement must yield them in the order of the orders table.
// An empty arg binds nothing, which suits statements without a parameter.
std::vector<StoreLedger::Order> StoreLedger::Query(const char* sql, std::string_view arg) {
  std::vector<Order> out;
  if (!db_) return out;
  Stmt q(db_, sql);
  if (!arg.empty()) q.Text(1, arg);
  while (q.Step() == SQLITE_ROW) {
    out.push_back({q.ColText(0), q.ColText(1), q.ColText(2), q.ColInt(3), q.ColText(4)});
  }
  return out;
}

std::optional<StoreLedger::Order> StoreLedger::Find(std::string_view transactionId) {
  if (transactionId.empty()) return std::nullopt;
  auto rows = Query("SELECT * FROM orders WHERE transaction_id = ?", transactionId);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::vector<StoreLedger::Order> StoreLedger::Unconfirmed() {
  return Query("SELECT * FROM orders WHERE state = 'paid' ORDER BY rowid", {});
}

std::vector<StoreLedger::Order> StoreLedger::All() {
  return Query("SELECT * FROM orders ORDER BY rowid", {});
}

// ---- the store ----

LocalStore::LocalStore() = default;
// Callbacks hold their own copy of this shared flag. A sheet's onAnswer can outlive the store, and
// reads the flag before it touches this.
LocalStore::~LocalStore() { *alive_ = false; }

bool LocalStore::Open(const std::string& path, LocalStoreSettings settings, std::string* error) {
  settings_ = std::move(settings);
  return ledger_.Open(path, error);
}

// Find does not look at the state, so a confirmed order also gives its product.
std::optional<std::string> LocalStore::PaidProduct(std::string_view transactionId) {
  const auto order = ledger_.Find(transactionId);
  if (!order) return std::nullopt;
  return order->productId;
}

// Each random number modulo 16 picks one digit. Conclude asks for 16 digits for a transaction id
// and 32 for a token.
std::string LocalStore::NewHex(int digits) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < digits; ++i) s += kHex[device_() % 16];
  return s;
}

void LocalStore::Initialize(const std::vector<std::string>& ids, StoreListener listener) {
  listener_ = std::move(listener);
  initialized_ = false;
  // Only the newest initialisation answers.
  const uint64_t generation = ++generation_;
  calls_.Post(settings_.initializationDelayMs, [this, ids, generation, alive = alive_] {
    // With two calls in a row the first callback holds 1 while generation_ is 2, so it returns and
    // only the second reports to the listener.
    if (!*alive || generation != generation_) return;
    InitializationFailureReason reason{};
    if (!settings_.initializationFailure.empty() &&
        ParseInitializationFailureReason(settings_.initializationFailure, reason)) {
      if (listener_.onInitializeFailed) listener_.onInitializeFailed(reason);
      return;
    }
    // Rebuilt in the order of the registered ids. An id the settings do not list is left out
    // without a report, unless that leaves the catalogue empty.
    catalogue_.clear();
    for (const auto& id : ids) {
      for (const auto& p : settings_.products) {
        if (p.id == id) catalogue_.push_back(StoreProduct{p.id, p.available, {}, p.price});
      }
    }
    if (catalogue_.empty()) {
      if (listener_.onInitializeFailed) {
        listener_.onInitializeFailed(InitializationFailureReason::NoProductsAvailable);
      }
      return;
    }
    // Set before the listener is called, so that onInitialized can already look up products and
    // buy.
    initialized_ = true;
    if (listener_.onInitialized) listener_.onInitialized();
    // What was paid and never confirmed comes again, as on a device.
    for (const auto& order : ledger_.Unconfirmed()) Deliver(order);
  });
}

// The pointer leads into catalogue_, so it must not be kept across an initialisation, which
// rebuilds the vector.
const StoreProduct* LocalStore::FindProduct(std::string_view id) const {
  if (!initialized_) return nullptr;
  for (const auto& p : catalogue_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

void LocalStore::Deliver(const StoreLedger::Order& order) {
  // An order can outlast its product's place in the settings. It is then still delivered, under
  // its id and without a price.
  StoreProduct product{order.productId, true, {}, {}};
  if (const auto* known = FindProduct(order.productId)) product = *known;
  product.receipt = MakeReceipt(settings_.selectedAppStore, order.transactionId, order.token,
                                order.purchaseTimeMs);
  // The catalogue entry gets the receipt too, before the listener runs, so a product looked up
  // later can be passed to ConfirmPendingPurchase. A newer delivery of the same product replaces
  // it.
  for (auto& p : catalogue_) {
    if (p.id == product.id) p.receipt = product.receipt;
  }
  const auto result = listener_.processPurchase ? listener_.processPurchase(product)
                                                : PurchaseProcessingResult::Pending;
  if (result == PurchaseProcessingResult::Complete) ledger_.Confirm(order.transactionId);
}

void LocalStore::InitiatePurchase(const StoreProduct& product) {
  // The caller's reference may point into catalogue_, which can be rebuilt before the answer
  // comes, so the callbacks carry a copy.
  const StoreProduct copy = product;
  if (purchasing_) {
    // Posted even with no delay, because a store's answer must not come inside the call.
    calls_.Post(0, [this, copy, alive = alive_] {
      if (*alive && listener_.onPurchaseFailed) {
        listener_.onPurchaseFailed(copy, PurchaseFailureReason::ExistingPurchasePending);
      }
    });
    return;
  }
  purchasing_ = true;
  const uint64_t purchase = ++purchases_;
  GameObject* object = InstantiateKeptPage(LocalPurchaseSheet::kTemplate);
  if (auto* sheet = object ? object->GetComponent<LocalPurchaseSheet>() : nullptr) {
    const StoreProduct* known = FindProduct(copy.id);
    sheet->Show(copy.id, known ? known->priceText : std::string());
    sheet->onAnswer = [this, copy, purchase, alive = alive_](bool buy) {
      if (*alive) Conclude(copy, purchase, buy ? settings_.OutcomeOf(copy.id) : "UserCancelled");
    };
    sheet_ = object;
    // With a person buying, no timer is set and the sheet alone ends the purchase. Without a
    // usable sheet the timer below answers, even when personBuys_ is set.
    if (personBuys_) return;
  } else if (object) {
    Destroy(object);
  }
  calls_.Post(settings_.purchaseDelayMs, [this, copy, purchase, alive = alive_] {
    if (*alive) Conclude(copy, purchase, settings_.OutcomeOf(copy.id));
  });
}

void LocalStore::Conclude(const StoreProduct& copy, uint64_t purchase, const std::string& outcome) {
  // Sheet and timer may both answer; the first one wins. If the sheet ended purchase 1 and
  // purchase 2 is under way when the timer of 1 fires, 1 differs from 2 and the call is dropped.
  if (!purchasing_ || purchase != purchases_) return;
  // The purchase is closed and its sheet let go before the listener is called, so the listener can
  // start the next purchase from its callback.
  purchasing_ = false;
  if (GameObject* sheet = sheet_.Get()) Destroy(sheet);
  sheet_.Reset();
  PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
  // "Paid" also needs the product in a ready catalogue: if a new initialisation is still running,
  // FindProduct gives null and the purchase fails as ProductUnavailable, with no order written.
  if (outcome != "Paid" || !FindProduct(copy.id)) {
    if (outcome != "Paid") ParsePurchaseFailureReason(outcome, reason);
    else reason = PurchaseFailureReason::ProductUnavailable;
    if (listener_.onPurchaseFailed) listener_.onPurchaseFailed(copy, reason);
    return;
  }
  StoreLedger::Order order{"GPA.local." + NewHex(16), copy.id, NewHex(32),
                           IDeviceClock::Current().UtcNowMs(), "paid"};
  // Paid is written before the game hears of it: a crash now means a delivery later.
  if (!ledger_.AddPaid(order)) {
    Log::Error("LocalStore: the order could not be written, so nothing was charged");
    if (listener_.onPurchaseFailed) listener_.onPurchaseFailed(copy, PurchaseFailureReason::Unknown);
    return;
  }
  Deliver(order);
}

void LocalStore::ConfirmPendingPurchase(const StoreProduct& product) {
  // The order is found by the receipt, not by the product id, so the product must carry the
  // receipt of its delivery. One that cannot be parsed gives an empty id and ends in the warning.
  const std::string tx = ParseReceipt(product.receipt).transactionId;
  if (!ledger_.Confirm(tx)) Log::Warning("LocalStore: no paid order to confirm for " + product.id);
}

void LocalStore::RestoreTransactions(std::function<void(bool)> done) {
  // What was paid and never confirmed comes again; a confirmed order was delivered and is done.
  calls_.Post(settings_.initializationDelayMs, [this, done = std::move(done), alive = alive_] {
    if (!*alive) return;
    // Deliveries come before done, so the caller hears true after its orders have arrived. Before
    // initialisation nothing is delivered and done gets false.
    if (initialized_) {
      for (const auto& order : ledger_.Unconfirmed()) Deliver(order);
    }
    if (done) done(initialized_);
  });
}

void LocalStore::RegisterDeferredPurchaseListener(std::function<void(const StoreProduct&)>) {
  // The local store never defers a purchase.
}

}  // namespace tc::platform
