/*
 * Builds rich-text log lines and picks their level from the colour text. Colours become hex
 * strings first, so colour objects and named colours share the path through Wrap and Write.
 */
#include "runtime/LogUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/Log.h"

namespace tc {

namespace {
int Channel(float v) {
  // NaN would pass through the clamp, and converting it to int is undefined.
  if (std::isnan(v)) return 0;
  // 0.5 gives 127.5, which rounds to 128 and prints as 80.
  const float scaled = std::nearbyint(v * 255.f);  // the default rounding mode: half to even
  return static_cast<int>(std::clamp(scaled, 0.f, 255.f));
}
}  // namespace

std::string LogUtils::ColorText(const Color& color) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", Channel(color.r), Channel(color.g),
                Channel(color.b), Channel(color.a));
  return buf;
}

std::string LogUtils::Wrap(std::string_view color, std::string_view message) {
  std::string line;
  // The fixed markup takes 23 characters, so 24 spares the appends a reallocation.
  line.reserve(color.size() + message.size() + 24);
  line += "<b><color=";
  line += color;
  line += '>';
  line += message;
  line += "</color></b>";
  return line;
}

void LogUtils::LogTrace(std::string_view message, std::string_view color) {
  Write(color, Wrap(color, message));
}

void LogUtils::Write(std::string_view color, const std::string& line) {
  // The match is on text: only the exact hex form of Red() counts, and the name "red" would go to
  // debug level.
  static const std::string kRed = ColorText(Color::Red());
  platform::Log::Write(color == kRed ? platform::LogLevel::Info : platform::LogLevel::Debug, line);
}

void LogTemplate::Debug(std::string_view message) { platform::Log::Debug(message); }
void LogTemplate::Info(std::string_view message) { platform::Log::Info(message); }
void LogTemplate::Warning(std::string_view message) { platform::Log::Warning(message); }
void LogTemplate::Error(std::string_view message) { platform::Log::Error(message); }
void LogTemplate::Exception(std::string_view message) { platform::Log::Exception(message); }

}  // namespace tc
