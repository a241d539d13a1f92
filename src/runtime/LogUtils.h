#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Color.h"
#include "runtime/Format.h"

namespace tc {

// The game's one log format: a bold, coloured line. The game's tracing is written at debug
// level; a red line reports an error and is written at information level, so it stays visible. Format entry points wrap the format first and then fill in the arguments, so braces in
// a plain message are written as they are.
class LogUtils {
 public:
  using Color = platform::Color;

  // "#RRGGBBAA", each channel times 255 rounded half to even and clamped.
  static std::string ColorText(const Color& color);
  static std::string Wrap(std::string_view color, std::string_view message);

  static void LogInfo(std::string_view message) { LogTrace(message, Color::Blue()); }
  static void LogError(std::string_view message) { LogTrace(message, Color::Red()); }
  static void LogTraceGray(std::string_view message) { LogTrace(message, Color::Gray()); }
  static void LogTraceGreen(std::string_view message) { LogTrace(message, kGreen); }
  static void LogTracePurple(std::string_view message) { LogTrace(message, "purple"); }
  static void LogTraceOlive(std::string_view message) { LogTrace(message, "olive"); }
  static void LogTraceTeal(std::string_view message) { LogTrace(message, "teal"); }
  static void LogTraceMaroon(std::string_view message) { LogTrace(message, "maroon"); }
  static void LogTrace(std::string_view message, const Color& color) {
    LogTrace(message, std::string_view(ColorText(color)));
  }
  static void LogTrace(std::string_view message, std::string_view color);

  template <class... A>
  static void LogInfoFormat(std::string_view format, const A&... args) {
    LogTraceFormat(Color::Blue(), format, args...);
  }
  template <class... A>
  static void LogErrorFormat(std::string_view format, const A&... args) {
    LogTraceFormat(Color::Red(), format, args...);
  }
  template <class... A>
  static void LogTraceGrayFormat(std::string_view format, const A&... args) {
    LogTraceFormat(Color::Gray(), format, args...);
  }
  template <class... A>
  static void LogTraceGreenFormat(std::string_view format, const A&... args) {
    LogTraceFormat(std::string_view(kGreen), format, args...);
  }
  template <class... A>
  static void LogTracePurpleFormat(std::string_view format, const A&... args) {
    LogTraceFormat(std::string_view("purple"), format, args...);
  }
  template <class... A>
  static void LogTraceOliveFormat(std::string_view format, const A&... args) {
    LogTraceFormat(std::string_view("olive"), format, args...);
  }
  template <class... A>
  static void LogTraceTealFormat(std::string_view format, const A&... args) {
    LogTraceFormat(std::string_view("teal"), format, args...);
  }
  template <class... A>
  static void LogTraceMaroonFormat(std::string_view format, const A&... args) {
    LogTraceFormat(std::string_view("maroon"), format, args...);
  }
  template <class... A>
  static void LogTraceFormat(const Color& color, std::string_view format, const A&... args) {
    LogTraceFormat(std::string_view(ColorText(color)), format, args...);
  }
  template <class... A>
  static void LogTraceFormat(std::string_view color, std::string_view format, const A&... args) {
    Write(color, Format(Wrap(color, format), args...));
  }

 private:
  static constexpr const char* kGreen = "#1d700e";
  static void Write(std::string_view color, const std::string& line);
};

// Plain pass-through to the engine log, one entry point per level, no wrapper.
class LogTemplate {
 public:
  static void Debug(std::string_view message);
  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Exception(std::string_view message);

  template <class... A>
  static void DebugFormat(std::string_view format, const A&... args) {
    Debug(Format(format, args...));
  }
  template <class... A>
  static void InfoFormat(std::string_view format, const A&... args) {
    Info(Format(format, args...));
  }
  template <class... A>
  static void WarningFormat(std::string_view format, const A&... args) {
    Warning(Format(format, args...));
  }
  template <class... A>
  static void ErrorFormat(std::string_view format, const A&... args) {
    Error(Format(format, args...));
  }
};

}  // namespace tc
