/*
 * Keeps a local player account in SQLite: balances, a log of each change to them, and game state
 * blobs. Open takes a file lock, opens the database, creates the tables if needed and loads or
 * creates the account whose id the other methods then use through account_. Balance changes go
 * through ApplyIn, which writes the new balance and its log row together inside a transaction the
 * caller has begun. Methods ending in "In" rely on that transaction, and leaving it uncommitted
 * undoes their work. ServiceCatalogue::Parse checks the catalogue beforehand, so the store can
 * rely on its ids.
 */
#include "platform/sdk/NimbrelStore.h"
#include "platform/sdk/SqlStatement.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <system_error>

#include "platform/engine/Log.h"

namespace tc::platform {

namespace fs = std::filesystem;

// ---- catalogue ----

const Currency* ServiceCatalogue::FindCurrency(int32_t id) const {
  // The result points into the catalogue's own vector, so it holds only while that vector is
  // unchanged. Callers read nullptr as "no such id".
  for (const auto& c : gameData.Currencies) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

const Item* ServiceCatalogue::FindItem(int32_t id) const {
  for (const auto& i : gameData.Items) {
    if (i.id == id) return &i;
  }
  return nullptr;
}

const Bundle* ServiceCatalogue::FindBundle(int32_t id) const {
  for (const auto& b : gameData.Bundles) {
    if (b.Id == id) return &b;
  }
  return nullptr;
}

namespace {

// The comparison is exact, and types other than these two count as unknown. That is why later code
// can map each type that is not "CURRENCY" to EntityKind::Item.
bool KnownEntity(const ServiceCatalogue& c, std::string_view type, int32_t id) {
  if (type == "CURRENCY") return c.FindCurrency(id) != nullptr;
  if (type == "ITEM") return c.FindItem(id) != nullptr;
  return false;
}

}  // namespace

// Reads the JSON and then checks the references between records, throwing DataError at the first
// problem. The text in source only labels the messages. Duplicates are checked first, since a
// lookup by id returns the first match and would hide a second record.
ServiceCatalogue ServiceCatalogue::Parse(std::string_view text, std::string_view source) {
  ServiceCatalogue c;
  FromJson(ParseJson(text, source), c, source);
  const std::string where(source);
  std::set<int32_t> seen;
  for (const auto& cur : c.gameData.Currencies) {
    if (!seen.insert(cur.id).second) {
      throw DataError(where + ": currency id " + std::to_string(cur.id) + " repeats");
    }
  }
  // Currencies and items are numbered separately: currency 1 and item 1 may both exist, because
  // the store keys them by kind as well as id.
  seen.clear();
  for (const auto& item : c.gameData.Items) {
    if (!seen.insert(item.id).second) {
      throw DataError(where + ": item id " + std::to_string(item.id) + " repeats");
    }
  }
  for (const auto& b : c.gameData.Bundles) {
    for (const auto& p : b.Prices) {
      // A price of 0 passes here and BuyBundle skips it. A negative one is refused, as it would
      // turn into a gain when BuyBundle negates it.
      if (!c.FindCurrency(p.CurrencyId) || p.Value < 0) {
        throw DataError(where + ": bundle " + b.Name + " has a price in an unknown currency");
      }
    }
    for (const auto& e : b.Entities) {
      // Each entity must give at least 1, so BuyBundle can add the amounts without testing them
      // again.
      if (!KnownEntity(c, e.Type, e.Id) || e.Amount <= 0) {
        throw DataError(where + ": bundle " + b.Name + " gives an unknown entity " +
                        std::to_string(e.Id));
      }
    }
  }
  for (const auto& e : c.newAccount) {
    // Unlike in a bundle, 0 is allowed for a new account; CreateAccountIn and ResetPlayerData
    // leave such entries out.
    if (!KnownEntity(c, e.Type, e.Id) || e.Amount < 0) {
      throw DataError(where + ": newAccount names an unknown entity " + std::to_string(e.Id));
    }
  }
  return c;
}

// ---- statements ----

namespace {

// Rolls back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start, so a database that cannot be written shows up in
  // Began() and not halfway through the changes.
  explicit Transaction(sqlite3* db) : db_(db) {
    ok_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    if (ok_ && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool Began() const { return ok_; }
  // A failed COMMIT leaves done_ false, so the destructor still sends ROLLBACK and the connection
  // is not left inside an open transaction.
  bool Commit() {
    done_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    return done_;
  }

 private:
  sqlite3* db_;
  bool ok_ = false;
  bool done_ = false;
};

// Two digits come from each byte, high half first: 0xa7 becomes "a7", so RandomHex(12) returns 24
// characters.
std::string RandomHex(int bytes) {
  std::random_device device;
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    const unsigned v = device() & 0xffu;
    out += kDigits[v >> 4];
    out += kDigits[v & 15u];
  }
  return out;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Balances hold the current amount and transactions the changes that led to it, both keyed by
// account, kind and entity_id. The unique index allows one transaction id to cover several
// entities but each entity only once. SQLite treats NULLs in a unique index as distinct, so
// changes without an id can repeat freely. No foreign keys tie the tables together, so deleting an
// account means deleting from each table.
const char* kSchema = R"sql(
CREATE TABLE accounts(
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_ms INTEGER NOT NULL);
CREATE TABLE game_states(
  account INTEGER NOT NULL,
  access TEXT NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(account, access));
CREATE TABLE balances(
  account INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  entity_id INTEGER NOT NULL,
  amount INTEGER NOT NULL,
  PRIMARY KEY(account, kind, entity_id));
CREATE TABLE transactions(
  seq INTEGER PRIMARY KEY,
  account INTEGER NOT NULL,
  transaction_id TEXT,
  kind INTEGER NOT NULL,
  entity_id INTEGER NOT NULL,
  delta INTEGER NOT NULL,
  reason TEXT NOT NULL,
  location TEXT NOT NULL,
  details TEXT NOT NULL,
  time_ms INTEGER NOT NULL);
CREATE UNIQUE INDEX transactions_once ON transactions(account, transaction_id, kind, entity_id);
CREATE INDEX transactions_entity ON transactions(account, kind, entity_id);
)sql";

}  // namespace

// ---- the store ----

NimbrelStore::~NimbrelStore() { Close(); }

// The database is closed before the lock goes, so no other process can take the profile while this
// one still has it open. Each handle is tested and reset, which lets Open, its failure paths and
// the destructor call this in whatever state the store is in.
void NimbrelStore::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  if (lockFd_ >= 0) ::close(lockFd_);  // closing drops the lock
  lockFd_ = -1;
  account_ = 0;
}

// Callers that don't need the reason pass no error string. SQLite allocates the message, so it is
// released with sqlite3_free, which accepts null.
bool NimbrelStore::Exec(const char* sql, std::string* error) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK && error) *error = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

// In "return Refused()" the message is built before the caller's Transaction is destroyed, so it
// is made before ROLLBACK runs on the connection.
StoreResult NimbrelStore::Refused() const {
  return StoreResult::Error(StoreResult::kStorageError, WriteRefusedMessage(db_, path_));
}

// A countdown that makes writes fail on purpose. Below 0 there is no limit; at 2, two calls pass
// and the third gets the error. The public writers ask once before they begin, so a write that is
// later refused, say for a low balance, still uses one up.
StoreResult NimbrelStore::WriteAllowed() {
  if (writesLeft_ < 0) return {};
  if (writesLeft_ == 0) {
    return StoreResult::Error(StoreResult::kStorageError, "cannot write " + path_ + ": disk I/O error");
  }
  --writesLeft_;
  return {};
}

NimbrelStore::OpenResult NimbrelStore::Open(const std::string& path,
                                            const ServiceCatalogue& catalogue) {
  // Lets the store be opened again: the former database and lock are released before the new path
  // is tried.
  Close();
  // Copied before the account is loaded, because CreateAccountIn takes the starting balances from
  // it.
  catalogue_ = catalogue;
  path_ = path;
  OpenResult result;
  const bool memory = path == kMemory;
  if (!memory) {
    std::error_code ec;
    const fs::path file(path);
    // The error code is not looked at here; if the directory is missing, opening the lock file
    // below fails and reports it.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // One process per profile: a second one would interleave its writes with ours.
    lockFd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
      result.error = "cannot open " + path + ".lock";
      return result;
    }
    // LOCK_NB returns at once where a plain lock would wait for the other process. The system
    // drops the lock when its holder dies, so a .lock file left by a crash does not block the next
    // start.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(lockFd_);
      lockFd_ = -1;
      result.error = "the profile " + file.parent_path().string() + " is in use by another process";
      return result;
    }
  }
  // Never written over what cannot be read: that is kept beside the new store.
  OwnDatabase opened = OpenOwnDatabase(path, "the service's database");
  // Passed on before the error check, so the caller learns of a file put aside even when opening
  // then fails.
  result.setAside = opened.setAside;
  if (!opened.db) {
    result.error = opened.error;
    Close();
    return result;
  }
  db_ = opened.db;
  int64_t version = 0;
  {
    // The inner block ends the statement before the journal mode is changed, which SQLite does not
    // allow in the middle of a transaction. A new database reports 0, and that leads to
    // CreateSchema below.
    Stmt q(db_, "PRAGMA user_version");
    if (q.Step() == SQLITE_ROW) version = q.ColInt(0);
  }
  // Tested before this method changes the journal mode or creates tables, so the newer store's
  // contents stay untouched by it.
  if (version > kSchemaVersion) {
    result.error = path + " was written by a newer version (schema " + std::to_string(version) +
                   ", this one reads " + std::to_string(kSchemaVersion) + "); it is left as it is";
    Close();
    return result;
  }
  std::string error;
  // An in-memory database has no file to keep a write-ahead log for, so the switch is made for
  // files only.
  if (!memory && !Exec("PRAGMA journal_mode=WAL", &error)) {
    result.error = "cannot use " + path + ": " + error;
    Close();
    return result;
  }
  // With a write-ahead log, NORMAL keeps the database consistent and commits survive a crash of
  // the process; a power cut may lose the latest ones.
  Exec("PRAGMA synchronous=NORMAL");
  // Keeps the log small between checkpoints.
  Exec("PRAGMA wal_autocheckpoint=256");
  // 2097152 bytes are 2 MiB, the size the log file is cut back to once it has been checkpointed
  // and reset.
  Exec("PRAGMA journal_size_limit=2097152");
  if (version == 0 && !CreateSchema(&error)) {
    result.error = "cannot set up " + path + ": " + error;
    Close();
    return result;
  }
  if (!LoadAccount(&error)) {
    result.error = "cannot read the account of " + path + ": " + error;
    Close();
    return result;
  }
  result.ok = true;
  return result;
}

// Tables and version number are committed together. user_version is part of the database and
// follows the transaction, so a kill midway leaves version 0 and no tables, and the next Open
// starts again.
bool NimbrelStore::CreateSchema(std::string* error) {
  Transaction t(db_);
  if (!t.Began()) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  if (!Exec(kSchema, error)) return false;
  const std::string version = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  if (!Exec(version.c_str(), error)) return false;
  if (!t.Commit()) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

// Needs a transaction begun by the caller, which must roll back when this returns false. It
// inserts the account, points account_ at it and books the starting amounts through ApplyIn, so
// they are logged like other changes. The user and device ids are replaced only once all of that
// has worked.
bool NimbrelStore::CreateAccountIn() {
  Stmt insert(db_, "INSERT INTO accounts(user_id, device_id, created_ms) VALUES(?, ?, ?)");
  std::string user = RandomHex(12);
  std::string device = "local-" + RandomHex(6);
  if (!insert.Text(1, user).Text(2, device).Int(3, NowMs()).Run()) return false;
  std::vector<Step> steps;
  for (const auto& e : catalogue_.newAccount) {
    if (e.Amount <= 0) continue;
    steps.push_back({e.Type == "CURRENCY" ? EntityKind::Currency : EntityKind::Item, e.Id,
                     e.Amount});
  }
  const int64_t previous = account_;
  // Read before ApplyIn, whose own inserts would change the last row id, and assigned first
  // because ApplyIn writes under account_.
  account_ = sqlite3_last_insert_rowid(db_);
  if (!steps.empty() && !ApplyIn(steps, {"Initial Value", "None", "", ""}, {}).ok) {
    account_ = previous;
    return false;
  }
  userId_ = std::move(user);
  deviceId_ = std::move(device);
  return true;
}

bool NimbrelStore::LoadAccount(std::string* error) {
  {
    // The account with the lowest id is the one in use. The block finishes this read before the
    // transaction below starts.
    Stmt q(db_, "SELECT id, user_id, device_id FROM accounts ORDER BY id LIMIT 1");
    if (q.Step() == SQLITE_ROW) {
      account_ = q.ColInt(0);
      userId_ = q.ColText(1);
      deviceId_ = q.ColText(2);
      return true;
    }
  }
  // The account and its starting balances together: a kill in between must not leave an
  // account that never got them.
  Transaction t(db_);
  if (!t.Began() || !CreateAccountIn() || !t.Commit()) {
    *error = WriteRefusedMessage(db_, path_);
    account_ = 0;
    return false;
  }
  return true;
}

// An empty string stands for a closed store, for a state never written and for one stored empty;
// callers cannot tell these apart.
std::string NimbrelStore::GameState(std::string_view access) {
  if (!db_) return {};
  Stmt q(db_, "SELECT data FROM game_states WHERE account = ? AND access = ?");
  q.Int(1, account_).Text(2, access);
  return q.Step() == SQLITE_ROW ? q.ColText(0) : std::string();
}

// Replaces the state if the account already has one under this access. It begins no transaction,
// so SetGameState, ApplyIn and ResetData can each make it part of theirs.
bool NimbrelStore::PutGameState(std::string_view access, std::string_view data) {
  Stmt put(db_,
           "INSERT INTO game_states(account, access, data) VALUES(?, ?, ?) "
           "ON CONFLICT(account, access) DO UPDATE SET data = excluded.data");
  return put.Int(1, account_).Text(2, access).Blob(3, data).Run();
}

StoreResult NimbrelStore::SetGameState(std::string_view access, std::string_view data) {
  if (!db_) return StoreResult::Error("UserDataError", "the service has no store");
  if (StoreResult fault = WriteAllowed(); !fault.ok) return fault;
  Transaction t(db_);
  if (!t.Began() || !PutGameState(access, data) || !t.Commit()) return Refused();
  return {};
}

// Copies the row under the new access and deletes the old one in a single transaction, so a kill
// never leaves both or neither. A state already under the new access is replaced. With nothing to
// move, both statements match no row and the call succeeds.
StoreResult NimbrelStore::MoveGameState(std::string_view from, std::string_view to) {
  if (!db_) return StoreResult::Error("UserDataError", "the service has no store");
  if (StoreResult fault = WriteAllowed(); !fault.ok) return fault;
  Transaction t(db_);
  Stmt move(db_,
            "INSERT OR REPLACE INTO game_states(account, access, data) "
            "SELECT account, ?, data FROM game_states WHERE account = ? AND access = ?");
  Stmt drop(db_, "DELETE FROM game_states WHERE account = ? AND access = ?");
  // The first placeholder is the new access, inside the SELECT list, so the order here is to,
  // account, from. The chain stops at the first failure and leaves the rest to the rollback.
  if (!t.Began() || !move.Text(1, to).Int(2, account_).Text(3, from).Run() ||
      !drop.Int(1, account_).Text(2, from).Run() || !t.Commit()) {
    return Refused();
  }
  return {};
}

bool NimbrelStore::Known(EntityKind kind, int32_t id) const {
  return kind == EntityKind::Currency ? catalogue_.FindCurrency(id) != nullptr
                                      : catalogue_.FindItem(id) != nullptr;
}

// The amount comes in positive and the flag gives its sign: 30 with add false becomes a step of
// -30. Refusing 0 and below keeps a caller from turning a take into a gain. Both checks come
// before Apply, so a bad argument does not use up a permitted write.
StoreResult NimbrelStore::Change(EntityKind kind, int32_t id, int64_t amount, bool add,
                                 const TransactionMeta& meta, const GameStateWrites& alsoWrite) {
  if (amount <= 0) {
    return StoreResult::Error("UserDataError", "the amount must be above 0, not " +
                                                   std::to_string(amount));
  }
  if (!Known(kind, id)) {
    return StoreResult::Error("UserDataError", std::string(kind == EntityKind::Currency
                                                               ? "no currency with id "
                                                               : "no item with id ") +
                                                   std::to_string(id));
  }
  return Apply({{kind, id, add ? amount : -amount}}, meta, alsoWrite);
}

// Prices become negative steps and contents positive ones, all handed to one Apply. If a single
// price cannot be paid, nothing is taken and nothing is given.
StoreResult NimbrelStore::BuyBundle(int32_t bundleId, const TransactionMeta& meta) {
  const Bundle* bundle = catalogue_.FindBundle(bundleId);
  if (!bundle) return StoreResult::Error("UserDataError", "no bundle with id " + std::to_string(bundleId));
  std::vector<Step> steps;
  for (const auto& p : bundle->Prices) {
    // Free prices are left out so that they add no log row with a delta of 0. The value is widened
    // to 64 bits before it is negated.
    if (p.Value > 0) steps.push_back({EntityKind::Currency, p.CurrencyId, -int64_t{p.Value}});
  }
  for (const auto& e : bundle->Entities) {
    steps.push_back({e.Type == "CURRENCY" ? EntityKind::Currency : EntityKind::Item, e.Id, e.Amount});
  }
  return Apply(steps, meta);
}

// Wraps ApplyIn in its own transaction. On a refusal the transaction goes out of scope
// uncommitted, which also undoes the steps that had already been written.
StoreResult NimbrelStore::Apply(const std::vector<Step>& steps, const TransactionMeta& meta,
                                const GameStateWrites& alsoWrite) {
  if (!db_) return StoreResult::Error("UserDataError", "the service has no store");
  if (StoreResult fault = WriteAllowed(); !fault.ok) return fault;
  Transaction t(db_);
  if (!t.Began()) return Refused();
  StoreResult r = ApplyIn(steps, meta, alsoWrite);
  if (r.ok && !t.Commit()) return Refused();
  return r;
}

// Sums the steps per entity, then for each entity checks for a repeat, checks the balance, and
// writes balance and log row. The caller owns the transaction and must not commit after an error,
// since earlier entities may already be written.
StoreResult NimbrelStore::ApplyIn(const std::vector<Step>& steps, const TransactionMeta& meta,
                                  const GameStateWrites& alsoWrite) {
  // One change per entity, so a bundle that both takes and gives a currency logs it once.
  std::map<std::pair<int32_t, int32_t>, int64_t> net;
  std::vector<std::pair<int32_t, int32_t>> order;
  for (const Step& s : steps) {
    const auto key = std::make_pair(static_cast<int32_t>(s.kind), s.id);
    // The order list keeps entities as first named, where the map would sort them. Paying 100 of
    // currency 1 and getting back 20 of it plus one item 7 gives two changes: -80, then +1.
    if (net.emplace(key, 0).second) order.push_back(key);
    net[key] += s.delta;
  }
  const int64_t now = NowMs();
  // With no steps at all there is nothing that could be a repeat, so the game states below are
  // still written.
  bool changed = order.empty();
  for (const auto& key : order) {
    const int64_t delta = net[key];
    // Makes a retry with the same id harmless. The test is per entity, so an id that has only
    // covered a currency still lets an item through. Without an id, each call counts.
    if (!meta.transactionId.empty()) {
      Stmt seen(db_,
                "SELECT 1 FROM transactions WHERE account = ? AND transaction_id = ? AND kind = ? "
                "AND entity_id = ?");
      seen.Int(1, account_).Text(2, meta.transactionId).Int(3, key.first).Int(4, key.second);
      const int rc = seen.Step();
      if (rc == SQLITE_ROW) continue;  // this entity took part already
      if (rc != SQLITE_DONE) return Refused();
    }
    int64_t balance = 0;
    {
      Stmt q(db_, "SELECT amount FROM balances WHERE account = ? AND kind = ? AND entity_id = ?");
      q.Int(1, account_).Int(2, key.first).Int(3, key.second);
      const int rc = q.Step();
      if (rc == SQLITE_ROW) {
        balance = q.ColInt(0);
      } else if (rc != SQLITE_DONE) {
        return Refused();
      }
    }
    // Spending down to exactly 0 is allowed: 80 with a delta of -80 passes, 50 with -80 is
    // refused. Items get the same error code as currencies.
    if (balance + delta < 0) {
      return StoreResult::Error("NotEnoughCurrency",
                                "balance " + std::to_string(balance) + " of " +
                                    std::to_string(key.second) + " is below " +
                                    std::to_string(-delta));
    }
    Stmt put(db_,
             "INSERT INTO balances(account, kind, entity_id, amount) VALUES(?, ?, ?, ?) "
             "ON CONFLICT(account, kind, entity_id) DO UPDATE SET amount = excluded.amount");
    Stmt log(db_,
             "INSERT INTO transactions(account, transaction_id, kind, entity_id, delta, reason, "
             "location, details, time_ms) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Balance and log row are written as a pair, which keeps the sum of an entity's logged deltas
    // equal to its balance; LoggedSum reads that sum.
    if (!put.Int(1, account_).Int(2, key.first).Int(3, key.second).Int(4, balance + delta).Run() ||
        !log.Int(1, account_)
             .TextOrNull(2, meta.transactionId)
             .Int(3, key.first)
             .Int(4, key.second)
             .Int(5, delta)
             .Text(6, meta.reason)
             .Text(7, meta.location)
             .Text(8, meta.details)
             .Int(9, now)
             .Run()) {
      return Refused();
    }
    changed = true;
  }
  // When each entity was a repeat, the call succeeds but leaves the game states alone, so a late
  // retry cannot put old states over newer ones.
  if (changed) {
    for (const auto& [access, data] : alsoWrite) {
      if (!PutGameState(access, data)) return Refused();
    }
  }
  return {};
}

// Takes balances back to the starting amounts and keeps the account, its game states and its log.
StoreResult NimbrelStore::ResetPlayerData() {
  if (!db_) return StoreResult::Error("UserDataError", "the service has no store");
  if (StoreResult fault = WriteAllowed(); !fault.ok) return fault;
  std::vector<Step> clear;
  for (const EntityKind kind : {EntityKind::Currency, EntityKind::Item}) {
    for (const auto& [id, amount] : Balances(kind)) {
      // The step is the exact opposite of the balance, so it ends at 0; entities already at 0 add
      // no log row.
      if (amount != 0) clear.push_back({kind, id, -amount});
    }
  }
  std::vector<Step> start;
  for (const auto& e : catalogue_.newAccount) {
    if (e.Amount <= 0) continue;
    start.push_back({e.Type == "CURRENCY" ? EntityKind::Currency : EntityKind::Item, e.Id, e.Amount});
  }
  // Cleared and started again at once: a kill in between leaves the old balances or the new.
  Transaction t(db_);
  if (!t.Began()) return Refused();
  if (!clear.empty()) {
    // Two ApplyIn calls, because one would net the steps. With 30 held and 100 to start, the log
    // gets -30 and +100, not a single +70.
    StoreResult r = ApplyIn(clear, {"Reset", "None", "", ""}, {});
    if (!r.ok) return r;
  }
  if (!start.empty()) {
    StoreResult r = ApplyIn(start, {"Initial Value", "None", "", ""}, {});
    if (!r.ok) return r;
  }
  if (!t.Commit()) return Refused();
  return {};
}

// Replaces the account with a new one that has new ids, starting balances and an empty log. Of the
// game states, only those in keep remain.
StoreResult NimbrelStore::ResetData(const GameStateWrites& keep) {
  if (!db_) return StoreResult::Error("UserDataError", "the service has no store");
  if (StoreResult fault = WriteAllowed(); !fault.ok) return fault;
  // CreateAccountIn overwrites these three members, and a rollback restores only the database, so
  // they are saved for the failure path.
  const int64_t old = account_;
  const std::string oldUser = userId_;
  const std::string oldDevice = deviceId_;
  Transaction t(db_);
  Stmt a(db_, "DELETE FROM game_states WHERE account = ?");
  Stmt b(db_, "DELETE FROM balances WHERE account = ?");
  Stmt c(db_, "DELETE FROM transactions WHERE account = ?");
  Stmt d(db_, "DELETE FROM accounts WHERE id = ?");
  // The account's rows have to go before a new one is made: accounts is not AUTOINCREMENT, so
  // SQLite may hand out the deleted id again and leftover rows would belong to the new account.
  bool ok = t.Began() && a.Int(1, old).Run() && b.Int(1, old).Run() && c.Int(1, old).Run() &&
            d.Int(1, old).Run() && CreateAccountIn();
  // PutGameState writes under account_, by now the new account, so the kept states move over to
  // it.
  for (const auto& [access, data] : keep) ok = ok && PutGameState(access, data);
  if (ok && t.Commit()) return {};
  const StoreResult refused = Refused();
  // Rolled back: the old account is the one there.
  account_ = old;
  userId_ = oldUser;
  deviceId_ = oldDevice;
  return refused;
}

// Goes by the catalogue and not by the table: the result is in catalogue order and includes
// entities with a balance of 0. It runs one query per entity.
std::vector<std::pair<int32_t, int64_t>> NimbrelStore::Balances(EntityKind kind) {
  std::vector<std::pair<int32_t, int64_t>> out;
  if (kind == EntityKind::Currency) {
    for (const auto& c : catalogue_.gameData.Currencies) out.emplace_back(c.id, Balance(kind, c.id));
  } else {
    for (const auto& i : catalogue_.gameData.Items) out.emplace_back(i.id, Balance(kind, i.id));
  }
  return out;
}

// An entity that has never changed has no row and reads as 0, the same as a closed store.
int64_t NimbrelStore::Balance(EntityKind kind, int32_t id) {
  if (!db_) return 0;
  Stmt q(db_, "SELECT amount FROM balances WHERE account = ? AND kind = ? AND entity_id = ?");
  q.Int(1, account_).Int(2, static_cast<int32_t>(kind)).Int(3, id);
  return q.Step() == SQLITE_ROW ? q.ColInt(0) : 0;
}

// Adds up the log without looking at the balances table, so it can be compared with Balance. SUM
// over no rows is NULL, which COALESCE turns into 0.
int64_t NimbrelStore::LoggedSum(EntityKind kind, int32_t id) {
  if (!db_) return 0;
  Stmt q(db_,
         "SELECT COALESCE(SUM(delta), 0) FROM transactions WHERE account = ? AND kind = ? AND "
         "entity_id = ?");
  q.Int(1, account_).Int(2, static_cast<int32_t>(kind)).Int(3, id);
  return q.Step() == SQLITE_ROW ? q.ColInt(0) : 0;
}

std::vector<std::string> NimbrelStore::TransactionIds(std::string_view prefix) {
  std::vector<std::string> out;
  if (!db_) return out;
  // A prefix compared as text: no pattern characters to escape.
  Stmt q(db_,
         "SELECT transaction_id FROM transactions WHERE account = ? AND transaction_id IS NOT NULL "
         "AND substr(transaction_id, 1, length(?2)) = ?2 GROUP BY transaction_id ORDER BY MIN(seq)");
  // ?2 appears twice in the query but is one parameter, so a single bind fills both. GROUP BY
  // lists an id once even if it covered several entities, and MIN(seq) orders ids by their first
  // row.
  q.Int(1, account_).Text(2, prefix);
  while (q.Step() == SQLITE_ROW) out.push_back(q.ColText(0));
  return out;
}

// Ordered by seq, the order of insertion, and not by time_ms, which comes from the system clock
// and can jump back.
std::vector<LoggedChange> NimbrelStore::Log() {
  std::vector<LoggedChange> out;
  if (!db_) return out;
  Stmt q(db_,
         "SELECT transaction_id, kind, entity_id, delta, reason FROM transactions WHERE account = ? "
         "ORDER BY seq");
  q.Int(1, account_);
  while (q.Step() == SQLITE_ROW) {
    out.push_back({q.ColText(0), static_cast<EntityKind>(q.ColInt(1)),
                   static_cast<int32_t>(q.ColInt(2)), q.ColInt(3), q.ColText(4)});
  }
  return out;
}

// Caps the file at its present size plus the given pages: at 40 pages, 5 sets the limit to 45, and
// a negative number counts as 0. Once the cap is reached, a write that needs a new page fails as
// if the disk were full, while reuse of free pages still works. SQLite keeps the limit per
// connection, so it ends with Close.
bool NimbrelStore::LimitGrowth(int64_t pages) {
  if (!db_) return false;
  int64_t now = 0;
  {
    Stmt q(db_, "PRAGMA page_count");
    if (q.Step() == SQLITE_ROW) now = q.ColInt(0);
  }
  const std::string sql = "PRAGMA max_page_count=" + std::to_string(now + std::max<int64_t>(0, pages));
  return Exec(sql.c_str());
}

}  // namespace tc::platform
