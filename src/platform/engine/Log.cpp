#include "platform/engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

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

struct ListenerEntry {
  int id;
  std::shared_ptr<Log::Listener> fn;
};
std::vector<ListenerEntry> gListeners;
int gNextListenerId = 1;
bool gNotifying = false;

}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
  (gSink ? gSink : &gStderr)->Write(level, line);
  if (gListeners.empty() || gNotifying) return;
  gNotifying = true;
  // A copy: a listener may add or remove listeners; one removed meanwhile is not called.
  const std::vector<ListenerEntry> listeners = gListeners;
  for (const auto& entry : listeners) {
    const bool registered = std::any_of(gListeners.begin(), gListeners.end(),
                                        [&](const ListenerEntry& e) { return e.id == entry.id; });
    if (registered) (*entry.fn)(level, line);
  }
  gNotifying = false;
}

int Log::AddListener(Listener listener) {
  const int id = gNextListenerId++;
  gListeners.push_back({id, std::make_shared<Listener>(std::move(listener))});
  return id;
}

void Log::RemoveListener(int id) {
  std::erase_if(gListeners, [id](const ListenerEntry& e) { return e.id == id; });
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
