#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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

// The game as a person runs it from a shell, with standard output and error in files (so
// neither is a terminal).
Ran RunTilecase(std::vector<std::string> args) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tool-output-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "out", err = dir / "err";
  args.insert(args.begin(), TC_TILECASE);
  const pid_t child = fork();
  if (child == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Ran ran;
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.out = Slurp(out);
  ran.err = Slurp(err);
  fs::remove_all(dir);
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
    EXPECT_NE(ran.out.find("12_citadel"), std::string::npos) << ran.out;
    if (c.debugLines) {
      EXPECT_NE(ran.err.find("TEST: StartTimer!"), std::string::npos) << ran.err.substr(0, 2000);
    } else {
      EXPECT_EQ(ran.err, "");
    }
  }
}

}  // namespace
}  // namespace tc
