#include "platform/engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include <unistd.h>

#include "platform/engine/RichText.h"

namespace tc::platform {

namespace {

bool StderrIsTerminal() { return isatty(fileno(stderr)) == 1; }

LogLevel gLevel = LogLevel::Info;

// The default sink. Markup is stripped unless standard error is a terminal, where it shows
// as colour; standard output stays free for the results of headless commands.
class StderrSink : public ILogSink {
 public:
  void Write(LogLevel level, std::string_view line) override {
    if (level < gLevel) return;
    static const bool terminal = StderrIsTerminal();
    const std::string text = FormatLogLine(level, line, terminal);
    std::fwrite(text.data(), 1, text.size(), stderr);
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

std::string FormatLogLine(LogLevel level, std::string_view line, bool terminal) {
  static constexpr std::string_view kTags[] = {"", "", "warning: ", "error: ", "exception: "};
  const auto index = static_cast<size_t>(level);
  std::string out(kTags[index]);
  out += terminal ? RichTextToAnsi(line) : StripRichText(line);
  out += '\n';
  return out;
}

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

void Log::SetLevel(LogLevel level) { gLevel = level; }

LogLevel Log::Level() { return gLevel; }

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
