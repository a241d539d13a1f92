/*
 * Runs the command line in process with string streams in place of the terminal and checks exit
 * code, output and error text. Three codes are told apart: 0 for help and version, 2 for arguments
 * the declarations refuse, and 1 for a run that was understood but cannot go ahead, such as one
 * with a bad profile folder or no display. Each call builds and registers a new CommandLine, so no
 * parsed option carries over from one case to the next.
 */
#include "runtime/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/Commands.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// The arguments leave out the program name, which the constructor gets instead.
Outcome Tilecase(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  CommandLine cli("tilecase", "A mahjong-solitaire detective game.", out, err);
  RegisterCommands(cli, TC_DATA_DIR);
  const int code = cli.Run(args);
  return {code, out.str(), err.str()};
}

const std::string kLevel = std::string(TC_DATA_DIR) + "/levels/12_citadel.json";

TEST(CommandLineTest, RefusesWhatTheModesDoNotDeclare) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
    const char* usage;
  };
  // The rows cover unknown words, flags missing the one they need, bad, absent or repeated values,
  // flags that exclude each other, and flags that do not fit a subcommand. Messages are matched as
  // fragments. The usage follows the mode reached: with "--headless deal" it is deal's usage that
  // must appear, not the general one.
  const Case cases[] = {
      {{"--level", kLevel, "--bogus"}, "not expected: --bogus", "usage: tilecase [OPTIONS]"},
      {{"--headless", "--level", kLevel, "--autoplay", "--fast"}, "not expected: --fast",
       "usage: tilecase [OPTIONS]"},
      {{"play"}, "not expected: play", "usage: tilecase [OPTIONS]"},
      {{"--frames", "3"}, "--frames requires --headless", "usage: tilecase [OPTIONS]"},
      {{"--screenshot", "x.png"}, "--screenshot requires --headless", "usage: tilecase"},
      {{"--until-main-menu"}, "--until-main-menu requires --headless", "usage: tilecase"},
      {{"--headless", "--frames", "-1"}, "wants a whole number from 0, not '-1'", "usage:"},
      {{"--headless", "--frames", "ten"}, "not 'ten'", "usage:"},
      {{"--headless", "--frames"}, "--frames", "usage:"},
      {{"--headless", "--frames", "1", "--frames", "2"}, "--frames", "usage:"},
      {{"--autoplay"}, "--autoplay requires --level", "usage:"},
      {{"--seed", "4"}, "--seed requires --level", "usage:"},
      {{"--level", kLevel, "--seed", "1.5"}, "not '1.5'", "usage:"},
      {{"--headless", "--level", kLevel, "--until-main-menu"}, "excludes", "usage:"},
      {{"--level", kLevel, "--profile", "/tmp"}, "excludes", "usage:"},
      {{"--headless", "deal", "--level", kLevel, "--seed", "1"}, "--headless does not go with deal",
       "usage: tilecase deal [OPTIONS]"},
      {{"deal", "--level", kLevel, "--seed", "1", "--headless"}, "not expected: --headless",
       "usage: tilecase deal [OPTIONS]"},
      {{"level-flags"}, "PATH is required", "usage: tilecase level-flags [OPTIONS] PATH"},
      {{"level-flags", "--fix", TC_DATA_DIR}, "not expected: --fix", "usage: tilecase level-flags"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    // Names the failing row by its arguments, as the checks below are shared by the whole table.
    SCOPED_TRACE(line);
    const Outcome o = Tilecase(c.args);
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.usage), std::string::npos) << o.err;
    // A refusal goes to the error stream alone, so output piped elsewhere stays empty.
    EXPECT_TRUE(o.out.empty()) << o.out;
  }
}

TEST(CommandLineTest, HelpAndVersionComeFromTheDeclarations) {
  const Outcome help = Tilecase({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* part : {"--headless", "--frames", "--until-main-menu", "--screenshot",
                           "--profile", "--level", "--autoplay", "--seed", "deal", "level-flags"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
  const Outcome deal = Tilecase({"deal", "--help"});
  EXPECT_EQ(deal.code, 0);
  EXPECT_NE(deal.out.find("--seed"), std::string::npos) << deal.out;
  // Help for a subcommand lists its own options, so a flag of the main mode must not show up here.
  EXPECT_EQ(deal.out.find("--autoplay"), std::string::npos) << deal.out;
  const Outcome version = Tilecase({"--version"});
  EXPECT_EQ(version.code, 0);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(version.out.rfind("tilecase ", 0), 0u) << version.out;
}

TEST(CommandLineTest, AProfileFolderThatCannotServeIsNamed) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("tc_cli_profile_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "a_file";
  // The unnamed stream closes at the end of the statement, so the file is complete before the
  // command looks at it.
  std::ofstream(file) << "not a folder";
  const Outcome notFolder = Tilecase({"--headless", "--frames", "1", "--profile", file.string()});
  EXPECT_EQ(notFolder.code, 1);
  EXPECT_NE(notFolder.err.find(file.string() + " is not a folder"), std::string::npos)
      << notFolder.err;
  // A folder cannot be created beneath a regular file, whatever the user's permissions, so this
  // failure does not depend on who runs the test.
  const Outcome beneath = Tilecase({"--headless", "--profile", (file / "profile").string()});
  EXPECT_EQ(beneath.code, 1);
  EXPECT_NE(beneath.err.find("cannot be made"), std::string::npos) << beneath.err;
  // The counterpart: for a folder that will do, there is no problem to report.
  EXPECT_EQ(ProfileDirProblem(dir), "");
  fs::remove_all(dir);
}

// A window on SDL's dummy driver would run unseen for ever: the windowed runs refuse it.
TEST(CommandLineTest, AWindowedRunWithoutADisplaySaysSo) {
  const char* before = std::getenv("SDL_VIDEODRIVER");
  // The value is copied because setenv may invalidate what getenv returned. From here on the old
  // pointer serves only to tell whether the variable was set.
  const std::string previous = before ? before : "";
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  // Both windowed forms are tried, the plain game and a single level.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--level", kLevel, "--autoplay"}}) {
    const Outcome o = Tilecase(args);
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("no display"), std::string::npos) << o.err;
    // The message also has to name the way to run without a display.
    EXPECT_NE(o.err.find("--headless"), std::string::npos) << o.err;
  }
  // A variable that was unset is removed again rather than left empty, so later tests in this
  // process see the environment they started with.
  if (before) {
    ::setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
  } else {
    ::unsetenv("SDL_VIDEODRIVER");
  }
}

}  // namespace
}  // namespace tc
