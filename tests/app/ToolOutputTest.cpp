#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tc {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The game as a person runs it from a shell, with standard output in a pipe and standard
// error in a file (so neither is a terminal).
Ran RunTilecase(const std::vector<std::string>& args) {
  const fs::path err = fs::path(::testing::TempDir()) / ("tool-output-" + std::to_string(::getpid()));
  std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + std::string(TC_TILECASE) + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>'" + err.string() + "'";
  Ran ran;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return ran;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, n);
  const int status = ::pclose(pipe);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.err = Slurp(err);
  fs::remove(err);
  return ran;
}

const std::string kLevel = std::string(TC_DATA_DIR) + "/levels/12_citadel.json";

// The bot plays a level many times: by default its standard error holds neither the game's
// own lines nor a progress line, in one process or with workers; asked for, the lines are there.
TEST(ToolOutputTest, TheBotWritesNoChatterUnlessAskedFor) {
  struct Case {
    std::vector<std::string> extra;
    bool debugLines;
  };
  const Case cases[] = {
      {{"--jobs", "1"}, false},
      {{"--jobs", "2"}, false},
      {{"--jobs", "1", "-v"}, true},
      {{"--jobs", "2", "--log-level", "debug"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"bot", "--level-file", kLevel, "--attempts", "3"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    SCOPED_TRACE(args.back());
    const Ran ran = RunTilecase(args);
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_NE(ran.out.find("LevelEditor-001;"), std::string::npos) << ran.out;  // the table row
    if (c.debugLines) {
      EXPECT_NE(ran.err.find("TEST: StartTimer!"), std::string::npos) << ran.err.substr(0, 2000);
    } else {
      EXPECT_EQ(ran.err, "");
    }
  }
}

}  // namespace
}  // namespace tc
