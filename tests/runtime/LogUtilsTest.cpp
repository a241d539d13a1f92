/*
 * Captures log output and checks the text and the level it is written with. The LogUtils helpers
 * wrap a message in bold and colour tags and write it at debug level unless it is red, the log
 * command produces the same wrapping from an Executor, and LogTemplate writes at the level of the
 * method called, without tags.
 */
#include "runtime/LogUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Log.h"
#include "runtime/CmdLogMessage.h"
#include "runtime/Executor.h"

namespace tc {
namespace {

using platform::Color;
using platform::LogCapture;
using platform::LogLevel;

TEST(LogUtilsTest, LinesAreWrappedInTheirColourAtDebugLevelButErrors) {
  struct Case {
    const char* name;
    std::function<void()> write;
    const char* expected;
  };
  // A colour component is clamped to 0..1, scaled by 255 and rounded: 0.5 gives 127.5, which goes
  // to the even 128, or 80 in hex; 2 becomes FF and -1 becomes 00. The D3 format pads 7 to 007.
  const Case cases[] = {
      {"error", [] { LogUtils::LogError("x"); }, "<b><color=#FF0000FF>x</color></b>"},
      {"info", [] { LogUtils::LogInfo("hello"); }, "<b><color=#0000FFFF>hello</color></b>"},
      {"gray", [] { LogUtils::LogTraceGray("g"); }, "<b><color=#808080FF>g</color></b>"},
      {"green", [] { LogUtils::LogTraceGreen("g"); }, "<b><color=#1d700e>g</color></b>"},
      {"purple", [] { LogUtils::LogTracePurple("p"); }, "<b><color=purple>p</color></b>"},
      {"olive", [] { LogUtils::LogTraceOlive("o"); }, "<b><color=olive>o</color></b>"},
      {"teal format", [] { LogUtils::LogTraceTealFormat("Tutorial step {0} activated ", 3); },
       "<b><color=teal>Tutorial step 3 activated </color></b>"},
      {"maroon format", [] { LogUtils::LogTraceMaroonFormat("{0}-{1:D3}", "TUT", 7); },
       "<b><color=maroon>TUT-007</color></b>"},
      {"rgba half rounds to even", [] { LogUtils::LogTrace("t", Color{1.f, 0.5f, 0.f, 1.f}); },
       "<b><color=#FF8000FF>t</color></b>"},
      {"rgba clamps", [] { LogUtils::LogTrace("t", Color{2.f, -1.f, 0.f, 1.f}); },
       "<b><color=#FF0000FF>t</color></b>"},
      {"string colour", [] { LogUtils::LogTrace("t", std::string_view("orange")); },
       "<b><color=orange>t</color></b>"},
      {"plain keeps braces", [] { LogUtils::LogInfo("a {0} b"); },
       "<b><color=#0000FFFF>a {0} b</color></b>"},
  };
  for (const auto& c : cases) {
    LogCapture capture;
    c.write();
    ASSERT_EQ(capture.Lines().size(), 1u) << c.name;
    EXPECT_EQ(capture.Lines()[0].text, c.expected) << c.name;
    // The game's tracing is hidden by default; a red line (an error) stays in view.
    const bool red = std::string_view(c.expected).find("#FF0000FF") != std::string_view::npos;
    // The resulting colour decides, not the method: the clamped trace ends up as FF0000FF and is
    // expected at information level just like LogError.
    const LogLevel level = red ? LogLevel::Info : LogLevel::Debug;
    EXPECT_EQ(capture.Lines()[0].level, level) << c.name;
  }
}

TEST(LogUtilsTest, LogMessageCommandWritesBlueByDefault) {
  LogCapture capture;
  Executor ex("test");
  ex.AddCommand(std::make_unique<CmdLogMessage>("step"));
  // Here olive is the message; the colour is the green passed beside it. Neither command waits, so
  // both lines are written by the time AddCommand returns.
  ex.AddCommand(std::make_unique<CmdLogMessage>("olive", Color{0.f, 1.f, 0.f, 1.f}));
  ASSERT_EQ(capture.Lines().size(), 2u);
  EXPECT_EQ(capture.Lines()[0].text, "<b><color=#0000FFFF>step</color></b>");
  EXPECT_EQ(capture.Lines()[1].text, "<b><color=#00FF00FF>olive</color></b>");
}

TEST(LogUtilsTest, TemplateWritesAtItsOwnLevel) {
  LogCapture capture;
  LogTemplate::Warning("w");
  LogTemplate::ErrorFormat("e{0}", 1);
  ASSERT_EQ(capture.Lines().size(), 2u);
  EXPECT_EQ(capture.Lines()[0].level, LogLevel::Warning);
  EXPECT_EQ(capture.Lines()[1].level, LogLevel::Error);
  EXPECT_EQ(capture.Lines()[1].text, "e1");
}

}  // namespace
}  // namespace tc
