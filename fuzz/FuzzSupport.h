#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Log.h"

// What every harness shares: the input as text, and a log that writes nowhere (a reader that
// refuses input logs why, and a terminal full of it slows the run for nothing).
namespace tc::fuzz {

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

class QuietLog : public platform::ILogSink {
 public:
  void Write(platform::LogLevel, std::string_view) override {}
};

inline void Quiet() {
  static QuietLog sink;
  platform::Log::SetSink(&sink);
}

// The input split at its first line break: a name and what follows it.
inline std::pair<std::string, std::string> SplitFirstLine(std::string_view text) {
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return {std::string(text), {}};
  return {std::string(text.substr(0, end)), std::string(text.substr(end + 1))};
}

}  // namespace tc::fuzz
