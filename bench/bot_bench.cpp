// The balancing bot as a designer runs it: every level of TUT's chapter, 100 fast attempts
// each, in one process.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "QuietLog.h"
#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/level/BotCommands.h"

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

}  // namespace

BENCHMARK_MAIN();
