/*
 * Opens a SQLite database file so that the caller gets either a readable, writable connection or
 * an error text. OpenOwnDatabase opens the file, rules out a read-only one, then has CheckReadable
 * scan it. An unreadable file is moved aside and the loop runs once more to create a fresh one in
 * its place. The handle passes to the caller only on success; each failing path closes it first.
 */
#include "platform/sdk/SqlStatement.h"

#include "platform/engine/KeptFiles.h"
#include "platform/engine/Log.h"

namespace tc::platform {

namespace {

// Only these two codes lead to a file being moved aside. A busy or I/O error says nothing about
// the content, so it is reported and the file stays.
bool Unreadable(int rc) { return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT; }

// SQLITE_OK when the whole file reads as a database.
int CheckReadable(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      rc = text && std::string_view(text) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
    }
  }
  sqlite3_finalize(s);
  return rc;
}

}  // namespace

std::string ReadOnlyFileMessage(const std::string& path) {
  return path + " cannot be written: the file is read-only. Make it writable (chmod u+w " + path +
         ") or move it away, then start the game again";
}

std::string WriteRefusedMessage(sqlite3* db, const std::string& path) {
  return "cannot write " + path + ": " + (db ? sqlite3_errmsg(db) : "it is not open");
}

OwnDatabase OpenOwnDatabase(const std::string& path, std::string_view what) {
  OwnDatabase out;
  const bool memory = path == ":memory:";
  const std::string named = std::string(what) + " " + path;
  for (int attempt = 0; attempt < 2; ++attempt) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      out.error = "cannot open " + named + ": " + (db ? sqlite3_errmsg(db) : "no memory");
      sqlite3_close(db);
      return out;
    }
    sqlite3_busy_timeout(db, 2000);
    // SQLite falls back to reading a file it may not write, without a word: every later
    // write would then be refused.
    if (!memory && sqlite3_db_readonly(db, "main") == 1) {
      out.error = ReadOnlyFileMessage(path);
      sqlite3_close(db);
      return out;
    }
    const int rc = CheckReadable(db);
    // A second unreadable result falls through to the error below, so one call sets aside at most
    // one file.
    if (Unreadable(rc) && !memory && attempt == 0) {
      sqlite3_close(db);
      const auto aside = SetAsideUnreadable(path, &out.error);
      if (!aside) return out;
      out.setAside = *aside;
      Log::Warning(named + " could not be read; kept as " + aside->string() + ", starting a new one");
      continue;
    }
    if (rc != SQLITE_OK) {
      // The text comes from rc, since CheckReadable can choose SQLITE_CORRUPT itself while the
      // connection records no error.
      out.error = "cannot read " + named + ": " + sqlite3_errstr(rc);
      sqlite3_close(db);
      return out;
    }
    out.db = db;
    return out;
  }
  out.error = "cannot open " + named;
  return out;
}

}  // namespace tc::platform
