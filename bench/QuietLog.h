#pragma once

#include <string_view>

#include "platform/engine/Log.h"

// Set-ups log a line or two per run; a benchmark measures the work, not the terminal.
class QuietLog : public tc::platform::ILogSink {
 public:
  QuietLog() : previous_(tc::platform::Log::SetSink(this)) {}
  ~QuietLog() override { tc::platform::Log::SetSink(previous_); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
  void Write(tc::platform::LogLevel, std::string_view) override {}

 private:
  tc::platform::ILogSink* previous_;
};
