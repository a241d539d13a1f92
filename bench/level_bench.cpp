// Level play as a whole: the 144-tile citadel played by auto-play in the game scene, every
// animation skipped, from EvSetupLevel to EvLevelCompleted; and the logic of one frame while
// a level is played at its real pace.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AllocCounter.h"
#include "QuietLog.h"
#include "events/EventManager.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelComponents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/profile/ProfileComponents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"

namespace {

using namespace tc;

const char* kCitadel = TC_DATA_DIR "/levels/12_citadel.json";
// A pair a frame plays the citadel out in well under this, with its result windows.
constexpr long kFramesPerLevel = 20'000;

// The game scene with one level that starts over each time it is won.
struct World {
  explicit World(bool skip, bool untimed) {
    EventManager::CleanUp();
    // The game scene holds the profile's components too (lives, consumables, offers).
    RegisterLevelComponents();
    RegisterProfileComponents();
    engine = std::make_unique<platform::Engine>(TC_DATA_DIR);
    // One fixed step a frame: a pair is matched every step, so no frame goes by without one.
    platform::Time::fixedDeltaTime = 1.f / 60.f;
    config = std::make_unique<ScopedGameConfig>(GameConfigController::LoadBuiltIn());
    LevelSession::Options options;
    if (untimed) {
      std::string error;
      if (!LevelFile::ReadJsonFile(kCitadel, options.levelData, error)) Fail(error);
      options.levelData["timeToCompleteInSeconds"] = 0;
      options.levelName = "12_citadel";
    } else {
      options.levelFile = kCitadel;
    }
    options.skipChoreographies = skip;
    options.autoplay = true;
    session = std::make_unique<LevelSession>(std::move(options));
    std::string error;
    if (!session->Load(error)) Fail(error);
    EventManager::Subscribe<EvSetupLevel>(this, this, [this](const EvSetupLevel&) { ++setups; });
    EventManager::Subscribe<EvLevelCompleted>(this, this, [this](const EvLevelCompleted& ev) {
      if (!ev.stats.levelFailed) ++won;
    });
    session->Start();
  }
  ~World() {
    EventManager::Unsubscribe<EvSetupLevel>(this, this);
    EventManager::Unsubscribe<EvLevelCompleted>(this, this);
    session.reset();
    engine.reset();
    EventManager::CleanUp();
  }
  [[noreturn]] static void Fail(const std::string& error) {
    std::fprintf(stderr, "level_bench: %s\n", error.c_str());
    std::exit(1);
  }
  void Frame() { engine->Frame(1.f / 60.f); }

  QuietLog quiet;
  platform::ScopedMemoryPreferences prefs;
  platform::Random random{5};
  std::unique_ptr<platform::Engine> engine;
  std::unique_ptr<ScopedGameConfig> config;
  std::unique_ptr<LevelSession> session;
  int setups = 0;
  int won = 0;
};

// One whole level per iteration: the game controller sets the citadel up again after each
// result, and auto-play plays it to a win or out of moves, one pair per fixed step.
void BM_CitadelPlayedByAutoPlay(benchmark::State& state) {
  World world(true, false);
  long frames = 0;
  long allocations = 0;
  for (auto _ : state) {
    const int done = world.session->LevelsCompleted();
    const long before = AllocationCount();
    // Won or lost, a level ends within the bound: one that does not is a fault.
    for (long levelFrames = 0; world.session->LevelsCompleted() == done; ++levelFrames) {
      if (levelFrames > kFramesPerLevel) World::Fail("a level did not end within its frames");
      world.Frame();
      ++frames;
    }
    allocations += AllocationCount() - before;
  }
  if (!world.session->FirstResult()) World::Fail("no level ended");
  state.SetItemsProcessed(state.iterations());
  state.counters["levels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["frames/level"] =
      static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["allocs/level"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  // The share of games auto-play won: it plays without knowing the deal.
  state.counters["won"] = static_cast<double>(world.won) /
                          static_cast<double>(world.session->LevelsCompleted());
}
BENCHMARK(BM_CitadelPlayedByAutoPlay)->Unit(benchmark::kMicrosecond);

// One frame of play at the real pace: fly-in, flights to the slots, the combo's decay, the
// clocks and the rule handlers, with auto-play tapping a pair every moment it can. No drawing.
void BM_FrameDuringPlay(benchmark::State& state) {
  World world(false, true);
  for (auto _ : state) world.Frame();
  state.counters["levels"] = world.session->LevelsCompleted();
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameDuringPlay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
