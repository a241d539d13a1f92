#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "events/EventManager.h"
#include "platform/engine/Log.h"
#include "runtime/EnumUtils.h"

namespace tc {

// The kinds of engine log line the console tells apart.
enum class LogType : int32_t {
  Error = 0,
  Assert = 1,
  Warning = 2,
  Log = 3,
  Exception = 4,
};

inline constexpr EnumName<LogType> kLogTypeNames[] = {
    {LogType::Error, "Error"}, {LogType::Assert, "Assert"},       {LogType::Warning, "Warning"},
    {LogType::Log, "Log"},     {LogType::Exception, "Exception"},
};
constexpr EnumTable<LogType> EnumTableOf(LogType) { return {"LogType", kLogTypeNames}; }

constexpr LogType LogTypeOf(platform::LogLevel level) {
  switch (level) {
    case platform::LogLevel::Warning:
      return LogType::Warning;
    case platform::LogLevel::Error:
      return LogType::Error;
    case platform::LogLevel::Exception:
      return LogType::Exception;
    case platform::LogLevel::Debug:
    case platform::LogLevel::Info:
      break;
  }
  return LogType::Log;
}

// One engine log message as the console keeps it.
struct ConsoleLog {
  std::string message;
  std::string stackTrace;
  LogType type = LogType::Log;
};

// The messages collected, oldest first: the newest `Capacity` of them.
class ConsoleLogs {
 public:
  static constexpr size_t kDefaultCapacity = 1000;

  void Add(ConsoleLog log) {
    entries_.push_back(std::move(log));
    Trim();
    ++version_;
  }
  void Clear() {
    entries_.clear();
    ++version_;
  }
  // Changes with every addition and clearing, so a view sees that it is behind.
  uint64_t Version() const { return version_; }
  size_t Capacity() const { return capacity_; }
  void SetCapacity(size_t capacity) {
    capacity_ = capacity;
    Trim();
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const ConsoleLog& operator[](size_t i) const { return entries_[i]; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  void Trim() {
    while (entries_.size() > capacity_) entries_.pop_front();
  }

  std::deque<ConsoleLog> entries_;
  size_t capacity_ = kDefaultCapacity;
  uint64_t version_ = 0;
};

// A message for the console view to show.
struct EvConsoleLogAdded {
  ConsoleLog log;
};

// The collector's own list (shared, not copied); a fresh empty one when nobody answers.
struct SyncConsoleLogs : Request {
  std::shared_ptr<ConsoleLogs> logs = std::make_shared<ConsoleLogs>();
};

// Empty the collector's list.
struct EvClearConsoleLogs {};

}  // namespace tc
