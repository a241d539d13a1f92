// One fixed step of the clock service with many registered timers: every logic clock advances,
// each timer's update runs, nothing falls due.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "events/EventManager.h"
#include "platform/engine/Time.h"
#include "runtime/GlobalTimer.h"
#include "runtime/Ticks.h"
#include "runtime/Timer.h"

namespace {

using tc::TimerType;

constexpr int64_t kFarAway = int64_t{1} << 40;

// `clocks` spreads the timers over that many of the logic clocks.
void RunFixedStep(benchmark::State& state, int clocks) {
  tc::EventManager::CleanUp();
  tc::platform::Time::Reset();
  tc::GlobalTimer service;
  const TimerType logic[] = {TimerType::GameLogic, TimerType::EngineLogic,
                             TimerType::GameChoreographyLogic, TimerType::RealLogic,
                             TimerType::ServerLogic};
  long updates = 0;
  std::vector<std::unique_ptr<tc::Timer>> timers;
  const auto count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    timers.push_back(std::make_unique<tc::Timer>(
        logic[i % clocks], kFarAway, [] {},
        [&updates](tc::TimerInfo& info) { updates += info.ElapsedTime() >= 0; }));
  }
  tc::EventManager::Broadcast(tc::EvFixedUpdate{});  // first advance sizes the scratch lists

  const long before = AllocationCount();
  for (auto _ : state) {
    tc::platform::Time::time += tc::platform::Time::fixedDeltaTime;
    tc::EventManager::Broadcast(tc::EvFixedUpdate{});
  }
  const long allocs = AllocationCount() - before;
  benchmark::DoNotOptimize(updates);
  state.counters["allocs_per_advance"] =
      static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * count);
  timers.clear();
  service.Dispose();
  tc::EventManager::CleanUp();
}

void BM_FixedStep_OneClock(benchmark::State& state) { RunFixedStep(state, 1); }
void BM_FixedStep_AllLogicClocks(benchmark::State& state) { RunFixedStep(state, 5); }

}  // namespace

BENCHMARK(BM_FixedStep_OneClock)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixedStep_AllLogicClocks)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
