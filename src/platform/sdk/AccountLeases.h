#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace tc::platform {

// Which device holds a linked account, and until when: the publishing stand-in's server side,
// kept in SQLite so that the profiles of one machine (one per --device) see each other's.
class AccountLeases {
 public:
  AccountLeases() = default;
  ~AccountLeases();
  AccountLeases(const AccountLeases&) = delete;
  AccountLeases& operator=(const AccountLeases&) = delete;

  // ":memory:" keeps the leases in memory; false with `error` set when it cannot open.
  bool Open(const std::string& path, std::string* error);
  bool IsOpen() const { return db_ != nullptr; }

  // The device holding the account's lease at `nowMs`; empty when none runs.
  std::string Holder(const std::string& socialId, int64_t nowMs);
  // Takes or renews the lease for `device` until `untilMs`, unless another device's still
  // runs; true when this device holds it afterwards.
  bool Take(const std::string& socialId, const std::string& device, int64_t nowMs, int64_t untilMs);
  // Gives up the lease when this device holds it.
  void Release(const std::string& socialId, const std::string& device);

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace tc::platform
