#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tc::platform {

// From least to most severe. Debug is the game's own tracing: hidden unless asked for.
enum class LogLevel { Debug, Info, Warning, Error, Exception };

// Where the engine log goes. The default writes to standard error, from the level set with
// Log::SetLevel up; an installed sink (a test's capture) gets every line.
class ILogSink {
 public:
  virtual ~ILogSink() = default;
  virtual void Write(LogLevel level, std::string_view line) = 0;
};

// The engine log: plain lines at a level. Formatting happens above it.
class Log {
 public:
  static void Debug(std::string_view line) { Write(LogLevel::Debug, line); }
  static void Info(std::string_view line) { Write(LogLevel::Info, line); }
  static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
  static void Error(std::string_view line) { Write(LogLevel::Error, line); }
  static void Exception(std::string_view line) { Write(LogLevel::Exception, line); }
  static void Write(LogLevel level, std::string_view line);

  // The least level the standard-error sink writes; Info unless the command line says.
  static void SetLevel(LogLevel level);
  static LogLevel Level();

  // Installs a sink and returns the previous one (null means the default sink).
  static ILogSink* SetSink(ILogSink* sink);

  // Listeners see every line as well as the sink (the in-game console collects them). A line
  // written while listeners run reaches the sink only.
  using Listener = std::function<void(LogLevel level, std::string_view line)>;
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
};

// A line as the standard-error sink writes it: the level's tag, the text and a line end. On a
// terminal the markup becomes ANSI colour; elsewhere it is stripped.
std::string FormatLogLine(LogLevel level, std::string_view line, bool terminal);

// Keeps every line written while it is installed; restores the previous sink when destroyed.
class LogCapture : public ILogSink {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };

  LogCapture();
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Write(LogLevel level, std::string_view line) override;

  const std::vector<Line>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  int Count(LogLevel level) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  ILogSink* previous_;
};

}  // namespace tc::platform
