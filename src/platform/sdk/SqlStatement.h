#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tc::platform {

// One prepared statement; parameters are always bound, never spliced into the text.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  explicit operator bool() const { return s_ != nullptr; }
  Stmt& Int(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Stmt& Text(int i, std::string_view v) {
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& TextOrNull(int i, std::string_view v) {
    if (v.empty()) {
      sqlite3_bind_null(s_, i);
      return *this;
    }
    return Text(i, v);
  }
  Stmt& Blob(int i, std::string_view v) {
    sqlite3_bind_blob64(s_, i, v.data(), v.size(), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
  bool Run() { return Step() == SQLITE_DONE; }
  int64_t ColInt(int c) { return sqlite3_column_int64(s_, c); }
  std::string ColText(int c) {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, c));
    const int n = sqlite3_column_bytes(s_, c);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
  }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// A database file of ours opened for reading and writing. One that SQLite cannot read (not a
// database, or damaged) is set aside (platform/engine/KeptFiles.h) and a new one made in its
// place; one that can only be read is refused. `what` names the file's part in messages ("the
// store ledger"); ":memory:" opens in memory.
struct OwnDatabase {
  sqlite3* db = nullptr;  // null when it could not be opened: `error` says why
  std::string error;
  std::filesystem::path setAside;  // where an unreadable file went; empty when none did
};
OwnDatabase OpenOwnDatabase(const std::string& path, std::string_view what);

// The message for a file that can be read but not written, saying what to do.
std::string ReadOnlyFileMessage(const std::string& path);

// The message for a write the file refused ("database or disk is full", "disk I/O error"),
// naming the file.
std::string WriteRefusedMessage(sqlite3* db, const std::string& path);

// Sets up a database file that other processes may be opening at this same moment (game
// instances side by side): write-ahead logging, so readers go beside a writer, then `schema`
// and `fill` in one transaction that takes the write lock first. Where two first opens would
// wait on each other SQLite answers "busy" at once, without its busy timeout; such a try is
// rolled back and made again a little later. False with `error` set when it cannot be done.
inline bool SetUpShared(sqlite3* db, const char* schema, std::string* error,
                        const std::function<bool()>& fill = {}) {
  constexpr int kTries = 100;
  int rc = SQLITE_BUSY;
  for (int attempt = 0; attempt < kTries && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED); ++attempt) {
    if (attempt > 0) sqlite3_sleep(5);
    // Once one process has set it, the file keeps it: a busy answer here is left to that one.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && fill && !fill()) {
      rc = sqlite3_errcode(db) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(db);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      if (error) *error = sqlite3_errmsg(db);
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  return rc == SQLITE_OK;
}

}  // namespace tc::platform
