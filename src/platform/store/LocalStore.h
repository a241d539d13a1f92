#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/DelayedCalls.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/WeakRef.h"
#include "platform/store/Store.h"

struct sqlite3;

namespace tc::platform {

class Archive;

// How the local store behaves, from data/services/store.json.
struct LocalStoreSettings {
  struct Product {
    std::string id;
    std::string price;
    bool available = true;
    void Serialize(Archive& a);
  };
  // What the buyer does with one product's sheet: "Paid" or a failure reason name.
  struct Outcome {
    std::string id;
    std::string outcome;
    void Serialize(Archive& a);
  };

  std::string selectedAppStore = IStore::kGooglePlay;
  int64_t initializationDelayMs = 300;
  std::string initializationFailure;  // empty: starts; else a failure reason name
  int64_t purchaseDelayMs = 800;
  std::string outcome = "Paid";  // for products without their own
  std::vector<Outcome> outcomes;
  std::vector<Product> products;

  void Serialize(Archive& a);
  // Reads the settings; throws DataError naming the file and the field, also for an unknown
  // reason name.
  static LocalStoreSettings Parse(std::string_view text, std::string_view source);
  std::string OutcomeOf(std::string_view id) const;
};

// The orders of the local store, one row per purchase, in SQLite: a paid order stays paid
// until the game confirms it. Each change is one transaction with bound parameters.
class StoreLedger {
 public:
  static constexpr const char* kMemory = ":memory:";
  struct Order {
    std::string transactionId;
    std::string productId;
    std::string token;
    int64_t purchaseTimeMs = 0;
    std::string state;  // "paid" or "confirmed"
  };

  StoreLedger() = default;
  ~StoreLedger();
  StoreLedger(const StoreLedger&) = delete;
  StoreLedger& operator=(const StoreLedger&) = delete;

  // Opens (or makes) the ledger. One that cannot be read is set aside and a new one started,
  // with the orders it still shows written to the log; one that can only be read is refused.
  bool Open(const std::string& path, std::string* error);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  bool AddPaid(const Order& order);
  bool Confirm(std::string_view transactionId);
  std::optional<Order> Find(std::string_view transactionId);
  std::vector<Order> Unconfirmed();
  std::vector<Order> All();

 private:
  std::vector<Order> Query(const char* sql, std::string_view arg);
  // Logs the orders an unreadable ledger, set aside, still shows.
  static void ReportOrdersOf(const std::filesystem::path& aside);

  sqlite3* db_ = nullptr;
  std::string path_;
};

// Stands in for the device's store on this machine. It sells what store.json lists, answers
// between frames after the file's delays, and keeps its orders in the ledger: a paid order
// the game did not confirm is delivered again after the next initialisation. Headless the
// buyer's choice is the file's outcome.
class LocalStore : public IStore {
 public:
  static constexpr const char* kSettingsPath = "services/store.json";
  static constexpr const char* kLedgerName = "store.db";

  LocalStore();
  ~LocalStore() override;

  // Opens the ledger at `path` (":memory:" keeps it in memory).
  bool Open(const std::string& path, LocalStoreSettings settings, std::string* error);
  LocalStoreSettings& Settings() { return settings_; }
  StoreLedger& Ledger() { return ledger_; }
  DelayedCalls& Calls() { return calls_; }
  // In the game window a person answers the purchase sheet; otherwise the file's outcome does,
  // with the sheet drawn meanwhile.
  void SetPersonBuys(bool on) { personBuys_ = on; }
  // The sheet of the purchase under way, if one is drawn.
  GameObject* SheetOrNull() const { return sheet_.Get(); }
  // The product a transaction was paid for; empty when the ledger holds no paid order of it.
  std::optional<std::string> PaidProduct(std::string_view transactionId);

  std::string SelectedAppStore() const override { return settings_.selectedAppStore; }
  void Initialize(const std::vector<std::string>& ids, StoreListener listener) override;
  const StoreProduct* FindProduct(std::string_view id) const override;
  void InitiatePurchase(const StoreProduct& product) override;
  void ConfirmPendingPurchase(const StoreProduct& product) override;
  void RestoreTransactions(std::function<void(bool)> done) override;
  void RegisterDeferredPurchaseListener(std::function<void(const StoreProduct&)> fn) override;

 private:
  void Deliver(const StoreLedger::Order& order);
  // Ends the purchase under way (once, by its number) with "Paid" or a failure reason name.
  void Conclude(const StoreProduct& product, uint64_t purchase, const std::string& outcome);
  std::string NewHex(int digits);

  LocalStoreSettings settings_;
  StoreLedger ledger_;
  DelayedCalls calls_;
  StoreListener listener_;
  std::vector<StoreProduct> catalogue_;
  bool initialized_ = false;
  bool purchasing_ = false;
  uint64_t purchases_ = 0;
  bool personBuys_ = false;
  WeakRef<GameObject> sheet_;
  uint64_t generation_ = 0;
  std::random_device device_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tc::platform
