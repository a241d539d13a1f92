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

// A benchmark's main that keeps the log quiet for the whole run.
#define TC_QUIET_BENCHMARK_MAIN()           \
  int main(int argc, char** argv) {         \
    QuietLog quiet;                         \
    benchmark::Initialize(&argc, argv);     \
    benchmark::RunSpecifiedBenchmarks();    \
    return 0;                               \
  }
