/*
 * Keeps one row per account in an SQLite table, naming the device that holds it and when the hold
 * ends. Open must succeed first: without a database Holder gives empty text, Take gives false and
 * Release does nothing. Expired rows may stay in the table, where the time comparisons pass over
 * them.
 */
#include "platform/sdk/AccountLeases.h"

#include "platform/sdk/SqlStatement.h"

namespace tc::platform {

AccountLeases::~AccountLeases() {
  if (db_) sqlite3_close(db_);
}

bool AccountLeases::Open(const std::string& path, std::string* error) {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  OwnDatabase opened = OpenOwnDatabase(path, "the account leases file");
  sqlite3* db = opened.db;
  if (!db) {
    if (error) *error = opened.error;
    return false;
  }
  const char* schema =
      "CREATE TABLE IF NOT EXISTS leases(account TEXT PRIMARY KEY, device TEXT NOT NULL,"
      " until INTEGER NOT NULL);";
  std::string why;
  if (!SetUpShared(db, schema, &why)) {
    if (error) *error = "cannot set up the account leases file " + path + ": " + why;
    sqlite3_close(db);
    return false;
  }
  db_ = db;
  return true;
}

std::string AccountLeases::Holder(const std::string& socialId, int64_t nowMs) {
  if (!db_) return {};
  Stmt s(db_, "SELECT device FROM leases WHERE account = ? AND until > ?");
  s.Text(1, socialId).Int(2, nowMs);
  return s.Step() == SQLITE_ROW ? s.ColText(0) : std::string();
}

bool AccountLeases::Take(const std::string& socialId, const std::string& device, int64_t nowMs,
                         int64_t untilMs) {
  if (!db_) return false;
  // One statement, so two devices taking at once cannot both win.
  Stmt s(db_,
         "INSERT INTO leases(account, device, until) VALUES(?1, ?2, ?3)"
         " ON CONFLICT(account) DO UPDATE SET device = ?2, until = ?3"
         " WHERE leases.device = ?2 OR leases.until <= ?4");
  // With a lease of device A until 5000, device B is turned down at 4999 and wins at 5000.
  s.Text(1, socialId).Text(2, device).Int(3, untilMs).Int(4, nowMs);
  if (!s.Run()) return false;
  // An update turned down by its WHERE still runs without error, so the row is read back to learn
  // who holds the lease.
  return Holder(socialId, nowMs) == device;
}

void AccountLeases::Release(const std::string& socialId, const std::string& device) {
  if (!db_) return;
  Stmt(db_, "DELETE FROM leases WHERE account = ? AND device = ?").Text(1, socialId).Text(2, device).Run();
}

}  // namespace tc::platform
