// The field's part of playing a level: the largest shipped layout (144 tiles) activated, shown
// and played out by auto-play with choreographies skipped, from EvActivateField to the empty
// field and the end of the level, in one process; and the logic of one fixed step of that play
// (a pair matched, the next one clicked). Tiles are plain or made from the shipped prepared
// tile, as a scene without or with drawing makes them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "QuietLog.h"
#include "events/EventManager.h"
#include "gameplay/field/AutoPlayHandler.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldChecker.h"
#include "gameplay/field/FieldComponents.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/LevelLink.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/Tile.h"
#include "gameplay/field/TileMatchingController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "runtime/GlobalCache.h"
#include "runtime/GlobalTimer.h"
#include "runtime/Ticks.h"

namespace {

using namespace tc;

struct EvBenchLevelEnded {};
bool NeverFailed(const EvBenchLevelEnded&) { return false; }

// The tap rule in its simplest form: a second free tile of the selected one's symbol makes a
// pair.
class Clicks : public FieldEventHandler<EvTileClick> {
 public:
  void OnEvent(const EvTileClick& ev) override {
    Tile* t = ev.tile;
    if (selected_ && selected_ != t && selected_->TypeId() == t->TypeId()) {
      Tile* a = selected_;
      selected_ = nullptr;
      EventManager::Broadcast(
          EvMatchTiles{t->CellCoord.x < a->CellCoord.x ? TilePair(t, a) : TilePair(a, t)});
      return;
    }
    selected_ = t;
  }

 private:
  Tile* selected_ = nullptr;
};

// One field on an engine object with the rules auto-play plays by, and a shipped level.
class World {
 public:
  explicit World(bool engineTiles) : engine_(TC_DATA_DIR), random_(3) {
    previous_ = platform::Random::SetCurrent(&random_);
    RegisterFieldComponents();
    LevelLink::ListenForLevelEnd<EvBenchLevelEnded, &NeverFailed>();
    std::string error;
    if (!FieldContent::Load(TC_DATA_DIR, content_, error)) Fail(error);
    if (!engineTiles) content_.fieldSettings->tileTemplate = platform::TemplateRef();
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
    platform::GameObject* object = platform::GameObject::Create("Field");
    field_ = object->AddComponent<Field>();
    field_->fieldSettings = content_.fieldSettings.get();
    field_->tileSettings = content_.tileSettings.get();
    for (FieldEventHandlerBase* h :
         std::initializer_list<FieldEventHandlerBase*>{object->AddComponent<Clicks>(),
                                                       object->AddComponent<TileMatchingController>(),
                                                       object->AddComponent<FieldChecker>(),
                                                       object->AddComponent<AutoPlayHandler>()})
      field_->fieldEventHandlers.push_back(h);
    level_ = platform::GameObject::Create("12_citadel")->AddComponent<Level>();
    if (!LevelFile::Load(std::string(TC_DATA_DIR) + "/levels/12_citadel.json", TC_DATA_DIR, *level_,
                         error))
      Fail(error);
    EventManager::Subscribe<EvFieldIsEmpty>(this, &key_, [this](const EvFieldIsEmpty&) { ++won_; });
    EventManager::Subscribe<EvOutOfMoves>(this, &key_, [this](const EvOutOfMoves&) { ++lost_; });
  }
  ~World() {
    platform::Random::SetCurrent(previous_);
    LevelLink::Reset();
  }

  void Start() {
    EventManager::Broadcast(EvActivateField{level_, 0, false});
    EventManager::Broadcast(EvShowTiles{});
    EventManager::Broadcast(EvAutoPlay{});
  }
  bool Playing() const { return !field_->tiles.empty(); }
  void Step() { EventManager::Broadcast(EvFixedUpdate{}); }
  void End() {
    EventManager::Broadcast(EvBenchLevelEnded{});
    EventManager::Broadcast(EvDeactivateField{});
    // The frame's end frees what the level destroyed.
    engine_.Frame(0.f);
  }
  int Won() const { return won_; }
  int Lost() const { return lost_; }

 private:
  [[noreturn]] static void Fail(const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  static inline const char key_ = 0;

  QuietLog quiet_;
  platform::Engine engine_;
  GlobalCache cache_;
  GlobalTimer clocks_;
  platform::Random random_;
  platform::Random* previous_ = nullptr;
  FieldContent content_;
  Field* field_ = nullptr;
  Level* level_ = nullptr;
  int won_ = 0;
  int lost_ = 0;
};

// More fixed steps than any deal of the citadel needs: a pair a step, a few steps to start.
constexpr long kStepsPerLevel = 1000;

void PlayLevels(benchmark::State& state, bool engineTiles) {
  EventManager::CleanUp();
  std::optional<World> world(std::in_place, engineTiles);
  long steps = 0;
  for (auto _ : state) {
    world->Start();
    // A level ends with the field empty (won) or with no pair left (lost); one that does
    // neither within the bound is a fault, not a slow level.
    const int ended = world->Won() + world->Lost();
    long levelSteps = 0;
    while (world->Playing() && world->Won() + world->Lost() == ended) {
      if (++levelSteps > kStepsPerLevel) {
        state.SkipWithError("a level neither emptied the field nor ran out of moves");
        break;
      }
      world->Step();
    }
    steps += levelSteps;
    world->Step();
    world->End();
    if (levelSteps > kStepsPerLevel) break;
  }
  state.counters["levels_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["steps_per_level"] =
      static_cast<double>(steps) / static_cast<double>(state.iterations());
  if (world->Won() + world->Lost() != static_cast<int>(state.iterations()))
    state.SkipWithError("a level did not come to an end");
  state.counters["won"] = static_cast<double>(world->Won()) /
                          static_cast<double>(std::max<int64_t>(1, state.iterations()));
  world.reset();
  EventManager::CleanUp();
}

void BM_AutoPlayLevel_PlainTiles(benchmark::State& state) { PlayLevels(state, false); }
BENCHMARK(BM_AutoPlayLevel_PlainTiles)->Unit(benchmark::kMicrosecond);

void BM_AutoPlayLevel_EngineTiles(benchmark::State& state) { PlayLevels(state, true); }
BENCHMARK(BM_AutoPlayLevel_EngineTiles)->Unit(benchmark::kMicrosecond);

// One fixed step of play: the pair clicked on the step before is matched and destroyed, the
// field checked, and the next pair picked and clicked. The set-up of each level is not timed.
void BM_PlayStep_EngineTiles(benchmark::State& state) {
  EventManager::CleanUp();
  std::optional<World> world(std::in_place, true);
  world->Start();
  long allocations = 0;
  int ended = 0;
  for (auto _ : state) {
    if (!world->Playing() || world->Won() + world->Lost() != ended) {
      state.PauseTiming();
      world->Step();
      world->End();
      ended = world->Won() + world->Lost();
      world->Start();
      state.ResumeTiming();
    }
    const long before = AllocationCount();
    world->Step();
    allocations += AllocationCount() - before;
  }
  state.counters["allocs_per_step"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  world.reset();
  EventManager::CleanUp();
}
BENCHMARK(BM_PlayStep_EngineTiles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
