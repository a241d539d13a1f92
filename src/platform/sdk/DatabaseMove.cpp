/*
 * Copies an SQLite database to a new path through the backup API, then deletes the old one. The
 * copy grows under a temporary name ending in .moving, is checked, and gets its final name by a
 * rename, so a half-written database does not appear at the target path. A failure up to the
 * rename leaves the source file in place.
 */
#include "platform/sdk/DatabaseMove.h"

#include <sqlite3.h>

#include <system_error>

namespace tc::platform {

namespace {

namespace fs = std::filesystem;

// Closes on every way out.
struct Db {
  sqlite3* db = nullptr;
  ~Db() {
    if (db) sqlite3_close(db);
  }
};

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

bool IsOk(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr) != SQLITE_OK) return false;
  const bool ok = sqlite3_step(s) == SQLITE_ROW &&
                  std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
  sqlite3_finalize(s);
  return ok;
}

}  // namespace

bool MoveDatabaseFile(const fs::path& from, const fs::path& to, std::string* error,
                      std::string* note) {
  std::error_code ec;
  if (!fs::exists(from, ec)) return true;
  if (fs::exists(to, ec)) {
    if (note) *note = to.string() + " is there already; " + from.string() + " is left as it is";
    return true;
  }
  fs::create_directories(to.parent_path(), ec);
  const fs::path part = fs::path(to.string() + ".moving");
  // A leftover of an interrupted run would otherwise be opened as the target.
  fs::remove(part, ec);
  {
    // This scope closes both connections before the rename and the deletions below.
    Db source;
    Db target;
    if (sqlite3_open_v2(from.c_str(), &source.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      return Fail(error, "cannot open " + from.string() + ": " + sqlite3_errmsg(source.db));
    }
    const int create = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(part.c_str(), &target.db, create, nullptr) != SQLITE_OK) {
      return Fail(error, "cannot make " + part.string() + ": " + sqlite3_errmsg(target.db));
    }
    // Another game still writing the old file is waited for a moment.
    sqlite3_busy_timeout(source.db, 2000);
    sqlite3_backup* backup = sqlite3_backup_init(target.db, "main", source.db, "main");
    if (!backup) {
      return Fail(error, "cannot copy " + from.string() + ": " + sqlite3_errmsg(target.db));
    }
    int rc = SQLITE_OK;
    for (int tries = 0; tries < 20; ++tries) {
      // -1 copies all remaining pages in one step; a busy or locked database is tried again, 20
      // times at most.
      rc = sqlite3_backup_step(backup, -1);
      if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
      sqlite3_sleep(100);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || !IsOk(target.db)) {
      const std::string why = rc == SQLITE_DONE ? "the copy is damaged" : sqlite3_errmsg(target.db);
      // The message was copied above because it belongs to the connection closed here. The null
      // keeps the destructor from closing it twice.
      sqlite3_close(target.db);
      target.db = nullptr;
      fs::remove(part, ec);
      return Fail(error, "cannot copy " + from.string() + ": " + why);
    }
  }
  fs::rename(part, to, ec);
  if (ec) {
    fs::remove(part, ec);
    return Fail(error, "cannot name the copy " + to.string() + ": " + ec.message());
  }
  // The new file is in place by now, so a failed removal does not change the result.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::remove(fs::path(from.string() + suffix), ec);
  }
  return true;
}

}  // namespace tc::platform
