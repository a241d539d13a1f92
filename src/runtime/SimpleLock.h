#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tc {

// A lock held by named owners; locked while any owner holds it. An owner that acquired twice
// releases twice.
class SimpleLock {
 public:
  explicit SimpleLock(std::string name) : name_(std::move(name)) {}

  bool IsLocked() const { return !locks_.empty(); }
  void Acquire(std::string_view owner) { locks_.emplace_back(owner); }
  // Removes the owner's latest entry; an owner holding nothing is an error, logged.
  void Release(std::string_view owner);
  void Update(std::string_view owner, bool acquire) {
    if (acquire) {
      Acquire(owner);
    } else {
      Release(owner);
    }
  }

  const std::string& Name() const { return name_; }
  const std::vector<std::string>& Owners() const { return locks_; }

 private:
  std::string name_;
  std::vector<std::string> locks_;
};

}  // namespace tc
