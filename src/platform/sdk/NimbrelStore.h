#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sdk/NimbrelRecords.h"

struct sqlite3;

namespace tc::platform {

// What the local service sells and gives, from data/service/catalogue.json.
struct ServiceCatalogue {
  GameDataRecord gameData;
  std::vector<Package> packages;
  std::vector<Promotion> promotions;
  // Balances a new account starts with ("CURRENCY" or "ITEM" entities).
  std::vector<BundleEntity> newAccount;

  void Serialize(Archive& a) {
    a.Field("gameData", gameData).Field("packages", packages).Field("promotions", promotions);
    a.Field("newAccount", newAccount);
  }

  const Currency* FindCurrency(int32_t id) const;
  const Item* FindItem(int32_t id) const;
  const Bundle* FindBundle(int32_t id) const;

  // Reads the catalogue; throws DataError naming the file and the field, also for ids that
  // repeat or that bundles and packages name without the catalogue knowing them.
  static ServiceCatalogue Parse(std::string_view text, std::string_view source);
};

enum class EntityKind : int32_t { Currency = 1, Item = 2 };

// Why and where a balance changed, as the service logs it.
struct TransactionMeta {
  std::string reason;
  std::string location;
  std::string details;
  std::string transactionId;  // empty: a change of its own that never repeats
};

// The outcome of one change. A refusal names the service's error ("UserDataError",
// "NotEnoughCurrency", or "StorageError" when the file refused the write: the message then
// names the file) and changed nothing.
struct StoreResult {
  bool ok = true;
  std::string errorName;
  std::string message;

  static StoreResult Error(std::string name, std::string message) {
    return {false, std::move(name), std::move(message)};
  }
  static constexpr const char* kStorageError = "StorageError";
};

// Game states written with a change, in the same transaction: access key and text.
using GameStateWrites = std::vector<std::pair<std::string, std::string>>;

// One line of the transaction log.
struct LoggedChange {
  std::string transactionId;  // empty for a change without one
  EntityKind kind = EntityKind::Currency;
  int32_t entityId = 0;
  int64_t delta = 0;
  std::string reason;
};

// The publishing service's state for one profile, in SQLite: the account, its game states
// byte for byte, wallet and inventory, and a log of every balance change keyed by
// transaction id. Each change is one transaction with bound parameters, and so is each new
// account with its starting balances; balances always equal the sums of their logs.
class NimbrelStore {
 public:
  static constexpr int kSchemaVersion = 1;
  static constexpr const char* kMemory = ":memory:";

  struct OpenResult {
    bool ok = false;
    std::string error;
    // Where an unreadable file was moved; empty when none was.
    std::filesystem::path setAside;
  };

  NimbrelStore() = default;
  ~NimbrelStore();
  NimbrelStore(const NimbrelStore&) = delete;
  NimbrelStore& operator=(const NimbrelStore&) = delete;

  // Opens (or creates) the store. A file that is not a database of ours is moved aside and a
  // new one made; a file of a newer schema, one another process holds, or one that can only be
  // read, is refused and left as it is.
  OpenResult Open(const std::string& path, const ServiceCatalogue& catalogue);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  const std::string& UserId() const { return userId_; }
  const std::string& DeviceId() const { return deviceId_; }

  // The stored text of a game state ("private", "public"); empty when there is none.
  std::string GameState(std::string_view access);
  StoreResult SetGameState(std::string_view access, std::string_view data);
  // Moves a game state to another access key, leaving none under the first.
  StoreResult MoveGameState(std::string_view from, std::string_view to);

  // Adds or subtracts a positive amount of one currency or item; `alsoWrite` goes in with it.
  // A change whose (transaction id, entity) is logged already changes nothing, and its
  // game states are not written either: a replay is no change at all.
  StoreResult Change(EntityKind kind, int32_t id, int64_t amount, bool add,
                     const TransactionMeta& meta, const GameStateWrites& alsoWrite = {});
  // Takes the bundle's prices and adds its entities, all or nothing.
  StoreResult BuyBundle(int32_t bundleId, const TransactionMeta& meta);
  // Wallet and inventory back to a new account's; the game states stay.
  StoreResult ResetPlayerData();
  // Everything of the account back to new: a new account with its starting balances and
  // `keep`, all at once.
  StoreResult ResetData(const GameStateWrites& keep = {});

  // Every catalogue entity of the kind with its balance, in catalogue order.
  std::vector<std::pair<int32_t, int64_t>> Balances(EntityKind kind);
  int64_t Balance(EntityKind kind, int32_t id);
  // The sum of the logged changes of one entity (checks).
  int64_t LoggedSum(EntityKind kind, int32_t id);
  // The account's distinct transaction ids that begin with `prefix`, oldest first.
  std::vector<std::string> TransactionIds(std::string_view prefix);
  // The account's whole log, oldest first (checks).
  std::vector<LoggedChange> Log();

  // From now on the file may grow by at most `pages` pages of its page size; writes beyond
  // fail as on a full disk (tests of what a full disk does).
  bool LimitGrowth(int64_t pages);
  // After `writes` more changes every change fails as on a disk that gives out (tests of a
  // failing disk); below 0 never.
  void FailWritesAfter(int64_t writes) { writesLeft_ = writes; }

  const ServiceCatalogue& Catalogue() const { return catalogue_; }

 private:
  struct Step {
    EntityKind kind;
    int32_t id;
    int64_t delta;
  };
  bool Exec(const char* sql, std::string* error = nullptr);
  bool CreateSchema(std::string* error);
  bool LoadAccount(std::string* error);
  StoreResult Apply(const std::vector<Step>& steps, const TransactionMeta& meta,
                    const GameStateWrites& alsoWrite = {});
  // The parts of a change, inside a transaction that the caller commits.
  StoreResult ApplyIn(const std::vector<Step>& steps, const TransactionMeta& meta,
                      const GameStateWrites& alsoWrite);
  bool PutGameState(std::string_view access, std::string_view data);
  bool CreateAccountIn();
  StoreResult Refused() const;
  // Refused as a failing disk when FailWritesAfter says so; else ok.
  StoreResult WriteAllowed();
  bool Known(EntityKind kind, int32_t id) const;

  sqlite3* db_ = nullptr;
  std::string path_;
  int lockFd_ = -1;
  int64_t writesLeft_ = -1;
  int64_t account_ = 0;
  std::string userId_;
  std::string deviceId_;
  ServiceCatalogue catalogue_;
};

}  // namespace tc::platform
