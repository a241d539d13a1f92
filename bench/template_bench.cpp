// Reading window templates that are built from shared parts: what the first opening of a
// window costs in a fresh game (every part still unread), the same window once the engine has
// read its parts, and every window of the game read in one fresh engine.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QuietLog.h"
#include "app/AppComponents.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"

namespace {

using tc::platform::DataError;
using tc::platform::Engine;
using tc::platform::Template;

const std::string kWindow = "templates/windows/LevelResults.json";

// Parses without the engine's kept templates, so every iteration does the work again.
bool Parse(benchmark::State& state, const Engine& engine, const std::string& file) {
  std::string error;
  const auto text = engine.ReadData(file, &error);
  if (!text) {
    state.SkipWithError(error.c_str());
    return false;
  }
  try {
    benchmark::DoNotOptimize(Template::Parse(*text, file, false));
  } catch (const DataError& e) {
    state.SkipWithError(e.what());
    return false;
  }
  return true;
}

void BM_ParseWindowFreshEngine(benchmark::State& state) {
  tc::RegisterAppComponents();
  for (auto _ : state) {
    state.PauseTiming();
    {
      Engine engine(TC_DATA_DIR);
      state.ResumeTiming();
      if (!Parse(state, engine, kWindow)) break;
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ParseWindowFreshEngine)->Unit(benchmark::kMicrosecond);

void BM_ParseWindowPartsRead(benchmark::State& state) {
  tc::RegisterAppComponents();
  Engine engine(TC_DATA_DIR);
  if (!Parse(state, engine, kWindow)) return;
  for (auto _ : state) {
    if (!Parse(state, engine, kWindow)) break;
  }
}
BENCHMARK(BM_ParseWindowPartsRead)->Unit(benchmark::kMicrosecond);

void BM_ParseEveryWindowFreshEngine(benchmark::State& state) {
  tc::RegisterAppComponents();
  std::vector<std::string> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(TC_DATA_DIR) / "templates/windows")) {
    if (entry.path().extension() == ".json") {
      files.push_back("templates/windows/" + entry.path().filename().string());
    }
  }
  state.SetLabel(std::to_string(files.size()) + " windows");
  for (auto _ : state) {
    state.PauseTiming();
    {
      Engine engine(TC_DATA_DIR);
      state.ResumeTiming();
      for (const auto& file : files) {
        if (!Parse(state, engine, file)) return;
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ParseEveryWindowFreshEngine)->Unit(benchmark::kMillisecond);

}  // namespace

TC_QUIET_BENCHMARK_MAIN()
