#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/RichText.h"

namespace tc::platform {
namespace {

// What the standard-error sink writes, on a terminal and elsewhere.
TEST(LogLineTest, MarkupBecomesColourOnATerminalAndIsStrippedElsewhere) {
  struct Case {
    LogLevel level;
    std::string line;
    std::string plain;
    std::string terminal;
  };
  const Case cases[] = {
      {LogLevel::Info, "<b><color=#0000FFFF>Loading</color></b>", "Loading\n",
       "\x1b[1m\x1b[38;2;0;0;255mLoading\x1b[39m\x1b[22m\x1b[0m\n"},
      {LogLevel::Info, "<b><color=purple>a</color></b> b", "a b\n",
       "\x1b[1m\x1b[38;2;128;0;128ma\x1b[39m\x1b[22m b\x1b[0m\n"},
      // Nested colours come back in order; an unknown name keeps the colour in force.
      {LogLevel::Info, "<color=#1d700e>x<color=nosuch>y</color><color=red>z</color>w</color>",
       "xyzw\n",
       "\x1b[38;2;29;112;14mx\x1b[38;2;29;112;14my\x1b[38;2;29;112;14m"
       "\x1b[38;2;255;0;0mz\x1b[38;2;29;112;14mw\x1b[39m\x1b[0m\n"},
      {LogLevel::Warning, "<size=20>big</size> <i>it</i>", "warning: big it\n",
       "warning: big \x1b[3mit\x1b[23m\x1b[0m\n"},
      // What only looks like markup, and a tag left open, are kept or closed safely.
      {LogLevel::Error, "a < b and <tag> <b>open", "error: a < b and <tag> open\n",
       "error: a < b and <tag> \x1b[1mopen\x1b[0m\n"},
      {LogLevel::Info, "no markup", "no markup\n", "no markup\n"},
      {LogLevel::Debug, "<i>trace</i>", "trace\n", "\x1b[3mtrace\x1b[23m\x1b[0m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FormatLogLine(c.level, c.line, false), c.plain);
    EXPECT_EQ(FormatLogLine(c.level, c.line, true), c.terminal);
  }
}

}  // namespace
}  // namespace tc::platform
