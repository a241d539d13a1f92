// The balancing bot as a designer runs it: every level of TUT's chapter, 100 fast attempts
// each, in one process; and `tilecase bot --case TUT --attempts 200` timed whole, with one
// worker and with one per core (the speed-up is the ratio of the two).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "QuietLog.h"
#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/level/BotCommands.h"

extern char** environ;

namespace {

using namespace tc;

constexpr int kAttempts = 100;

void BM_BotOverTutorialCase(benchmark::State& state) {
  QuietLog quiet;
  EventManager::CleanUp();
  RegisterAppComponents();
  BotCommands::Args args;
  args.caseName = "TUT";
  args.attempts = kAttempts;
  args.dataDir = TC_DATA_DIR;
  std::string error;
  const std::vector<BotCommands::Entry> levels = BotCommands::Levels(args, error);
  if (levels.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  int64_t attempts = 0;
  for (auto _ : state) {
    for (const BotCommands::Entry& level : levels) {
      LevelResult row;
      std::vector<BotAttempt> played;
      if (!BotCommands::RunAttempts(args, level, 0, kAttempts, row, played, error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      attempts += static_cast<int64_t>(played.size());
    }
  }
  state.counters["attempts/s"] =
      benchmark::Counter(static_cast<double>(attempts), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BotOverTutorialCase)->Unit(benchmark::kMillisecond)->Iterations(3);

// One whole `tilecase bot` run; false when it failed.
bool RunBotProcess(int jobs) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string jobsText = std::to_string(jobs);
  std::string data = TC_DATA_DIR;
  std::vector<std::string> words = {TC_TILECASE, "bot",      "--case",  "TUT",    "--attempts",
                                    "200",       "--jobs",   jobsText,  "--data", data};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, TC_TILECASE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_BotCommandTimedWhole(benchmark::State& state) {
  const int jobs = state.range(0) > 0 ? static_cast<int>(state.range(0))
                                      : static_cast<int>(std::thread::hardware_concurrency());
  for (auto _ : state) {
    if (!RunBotProcess(jobs)) {
      state.SkipWithError("tilecase bot failed");
      return;
    }
  }
  state.SetLabel("--jobs " + std::to_string(jobs));
}
// 0: one worker per core.
BENCHMARK(BM_BotCommandTimedWhole)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
