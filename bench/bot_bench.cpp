// The balancing bot as a designer runs it: every level of TUT's chapter, 100 fast attempts
// each, in one process, with the flow's own share of an attempt; and `tilecase bot --case TUT --attempts 200` timed whole, with one
// worker and with one per core (the speed-up is the ratio of the two); and the machine's own
// ceiling for that ratio, from separate runs side by side.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QuietLog.h"
#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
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
  // The flow's own share of an attempt: from the attempt's end to the next deal (the end
  // windows, the restart); and the level's start, from the deal to the level under way.
  static const char kKey = 0;
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> ended;
  std::optional<Clock::time_point> dealt;
  Clock::duration flow{};
  Clock::duration start{};
  int64_t flows = 0;
  int64_t starts = 0;
  EventManager::Subscribe<EvStartLevelCompletion>(&kKey, &kKey, [&](const EvStartLevelCompletion&) {
    ended = Clock::now();
  });
  EventManager::Subscribe<EvSetupLevel>(&kKey, &kKey, [&](const EvSetupLevel&) {
    dealt = Clock::now();
    if (!ended) return;
    flow += *dealt - *ended;
    ++flows;
    ended.reset();
  });
  EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey, [&](const EvLevelStarted&) {
    if (!dealt) return;
    start += Clock::now() - *dealt;
    ++starts;
    dealt.reset();
  });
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
  EventManager::Unsubscribe<EvStartLevelCompletion>(&kKey, &kKey);
  EventManager::Unsubscribe<EvSetupLevel>(&kKey, &kKey);
  EventManager::Unsubscribe<EvLevelStarted>(&kKey, &kKey);
  state.counters["attempts/s"] =
      benchmark::Counter(static_cast<double>(attempts), benchmark::Counter::kIsRate);
  const auto ms = [](Clock::duration d, int64_t n) {
    return n > 0 ? std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(n) : 0.0;
  };
  state.counters["flow_ms/attempt"] = ms(flow, flows);
  state.counters["start_ms/attempt"] = ms(start, starts);
}
BENCHMARK(BM_BotOverTutorialCase)->Unit(benchmark::kMillisecond)->Iterations(3);

// Starts `tilecase bot` with these arguments, its output thrown away; its process, or -1.
pid_t StartBot(std::vector<std::string> words) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  words.insert(words.begin(), {TC_TILECASE, "bot"});
  words.insert(words.end(), {"--data", TC_DATA_DIR});
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, TC_TILECASE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Runs `count` of these commands at once; false when any failed.
bool RunBots(const std::vector<std::string>& words, int count) {
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) pids.push_back(StartBot(words));
  bool ok = true;
  for (const pid_t pid : pids) {
    int status = 0;
    ok = ok && pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
  }
  return ok;
}

int JobsOf(const benchmark::State& state) {
  return state.range(0) > 0 ? static_cast<int>(state.range(0))
                            : static_cast<int>(std::thread::hardware_concurrency());
}

void BM_BotCommandTimedWhole(benchmark::State& state) {
  const int jobs = JobsOf(state);
  for (auto _ : state) {
    if (!RunBots({"--case", "TUT", "--attempts", "200", "--jobs", std::to_string(jobs)}, 1)) {
      state.SkipWithError("tilecase bot failed");
      return;
    }
  }
  state.SetLabel("--jobs " + std::to_string(jobs));
}
// 0: one worker per core.
BENCHMARK(BM_BotCommandTimedWhole)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What the machine itself allows: N separate one-worker runs side by side against one run
// alone. Nothing is shared between them, so `ceiling` (N times the one run's time over the N
// runs' time) is the most any split of a run over N cores can gain here.
void BM_LoneRunsSideBySide(benchmark::State& state) {
  const int count = JobsOf(state);
  const std::vector<std::string> words = {"--case", "TUT", "--level", "TUT-003", "--attempts",
                                          "600", "--jobs", "1"};
  double alone = 0;
  double together = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok1 = RunBots(words, 1);
    const auto t1 = std::chrono::steady_clock::now();
    const bool okN = RunBots(words, count);
    const auto t2 = std::chrono::steady_clock::now();
    if (!ok1 || !okN) {
      state.SkipWithError("tilecase bot failed");
      return;
    }
    alone += std::chrono::duration<double>(t1 - t0).count();
    together += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["alone_ms"] = 1000 * alone / static_cast<double>(state.iterations());
  state.counters["side_by_side_ms"] = 1000 * together / static_cast<double>(state.iterations());
  state.counters["ceiling"] = together > 0 ? count * alone / together : 0;
  state.SetLabel(std::to_string(count) + " runs");
}
BENCHMARK(BM_LoneRunsSideBySide)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
