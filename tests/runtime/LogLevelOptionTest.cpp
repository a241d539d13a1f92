#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "runtime/CommandLine.h"

namespace tc {
namespace {

using platform::Log;
using platform::LogLevel;

// What reaches the real standard error when `args` run a tool (or the default run) that logs
// one line at `level`.
struct Written {
  int code;
  std::string err;
};
Written RunLogging(const std::vector<std::string>& args, LogLevel level) {
  std::ostringstream out, err;
  CommandLine cli("tilecase", "test", out, err);
  const auto logOne = [level] {
    Log::Write(level, "the line");
    return 0;
  };
  cli.SetDefault(logOne);
  cli.AddCommand("tool", "logs one line", logOne);
  ::testing::internal::CaptureStderr();
  const int code = cli.Run(args);
  const std::string written = ::testing::internal::GetCapturedStderr();
  return {code, written + err.str()};
}

// The level is the process's: put back what the other tests expect.
class LogLevelOptionTest : public ::testing::Test {
 protected:
  void TearDown() override { Log::SetLevel(LogLevel::Info); }
};

TEST_F(LogLevelOptionTest, TheOptionSetsWhichLinesReachStandardError) {
  struct Case {
    std::vector<std::string> args;
    LogLevel level;
    bool shown;
  };
  const Case cases[] = {
      // By default the game's own debug lines stay out; information and worse is shown.
      {{"tool"}, LogLevel::Debug, false},
      {{"tool"}, LogLevel::Info, true},
      {{"tool"}, LogLevel::Warning, true},
      {{"tool"}, LogLevel::Error, true},
      {{}, LogLevel::Debug, false},
      {{}, LogLevel::Info, true},
      // Asked for, on the tool or before it, or on the default run.
      {{"tool", "--log-level", "debug"}, LogLevel::Debug, true},
      {{"--log-level", "debug", "tool"}, LogLevel::Debug, true},
      {{"--log-level", "DEBUG"}, LogLevel::Debug, true},
      {{"tool", "-v"}, LogLevel::Debug, true},
      {{"-v"}, LogLevel::Debug, true},
      // A higher level keeps less, never warnings below errors.
      {{"tool", "--log-level", "warning"}, LogLevel::Info, false},
      {{"tool", "--log-level", "warning"}, LogLevel::Warning, true},
      {{"tool", "--log-level", "error"}, LogLevel::Warning, false},
      {{"tool", "--log-level", "error"}, LogLevel::Error, true},
      {{"tool", "--log-level", "error"}, LogLevel::Exception, true},
      // -v wins over a level that says less.
      {{"tool", "--log-level", "error", "-v"}, LogLevel::Debug, true},
  };
  for (const Case& c : cases) {
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    SCOPED_TRACE(args + "line level " + std::to_string(static_cast<int>(c.level)));
    const Written w = RunLogging(c.args, c.level);
    EXPECT_EQ(w.code, 0) << w.err;
    EXPECT_EQ(w.err.find("the line") != std::string::npos, c.shown) << w.err;
  }
}

TEST_F(LogLevelOptionTest, EachRunStartsFromTheDefault) {
  // A run that asked for debug lines leaves nothing behind for the next one.
  RunLogging({"-v"}, LogLevel::Debug);
  EXPECT_EQ(RunLogging({"tool"}, LogLevel::Debug).err, "");
}

TEST_F(LogLevelOptionTest, AnUnknownLevelIsRefusedWithTheUsage) {
  const Written w = RunLogging({"tool", "--log-level", "loud"}, LogLevel::Error);
  EXPECT_EQ(w.code, 2);
  EXPECT_NE(w.err.find("--log-level"), std::string::npos) << w.err;
  EXPECT_NE(w.err.find("usage: tilecase tool"), std::string::npos) << w.err;
  EXPECT_EQ(w.err.find("the line"), std::string::npos) << w.err;
}

TEST_F(LogLevelOptionTest, AnInstalledSinkStillGetsEveryLine) {
  platform::LogCapture capture;
  RunLogging({"tool"}, LogLevel::Debug);
  EXPECT_TRUE(capture.Contains("the line"));
}

}  // namespace
}  // namespace tc
