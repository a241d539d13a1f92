#include "platform/engine/Log.h"

#include <cstdio>

namespace tc::platform {

namespace {

class StderrSink : public ILogSink {
 public:
  void Write(LogLevel level, std::string_view line) override {
    static constexpr const char* kTags[] = {"", "warning: ", "error: ", "exception: "};
    std::fprintf(stderr, "%s%.*s\n", kTags[static_cast<int>(level)], static_cast<int>(line.size()),
                 line.data());
  }
};

StderrSink gStderr;
ILogSink* gSink = nullptr;

}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
  (gSink ? gSink : &gStderr)->Write(level, line);
}

ILogSink* Log::SetSink(ILogSink* sink) {
  ILogSink* previous = gSink;
  gSink = sink;
  return previous;
}

LogCapture::LogCapture() : previous_(Log::SetSink(this)) {}

LogCapture::~LogCapture() { Log::SetSink(previous_); }

void LogCapture::Write(LogLevel level, std::string_view line) {
  lines_.push_back({level, std::string(line)});
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (const auto& line : lines_) {
    if (line.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

int LogCapture::Count(LogLevel level) const {
  int n = 0;
  for (const auto& line : lines_) n += line.level == level;
  return n;
}

}  // namespace tc::platform
