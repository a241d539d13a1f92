// What waiting tutorials cost the level: 144 tiles made active, 20 of them carrying tutorial
// anchors, while 10 tutorials wait on anchor and tile conditions (each re-reads all its anchors
// on every announcement), beside the same activation with nobody waiting; and one tile's
// blocked change with those conditions listening.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "QuietLog.h"
#include "events/EventManager.h"
#include "gameplay/field/SpecialTileBase.h"
#include "gameplay/field/Tile.h"
#include "gameplay/profile/ConditionController.h"
#include "gameplay/story/StoryComponents.h"
#include "gameplay/story/TutorialAnchor.h"
#include "platform/engine/Engine.h"

namespace {

using namespace tc;

constexpr int kTiles = 144;
constexpr int kAnchored = 20;
constexpr int kTutorials = 10;

// Shared by the waiting conditions and the tiles, which both index it modulo kTutorials, so it
// needs at least that many entries.
const TutorialAnchorId kIds[] = {TutorialAnchorId::Tile1_1, TutorialAnchorId::Tile1_2,
                                 TutorialAnchorId::Tile2_1, TutorialAnchorId::Tile2_2,
                                 TutorialAnchorId::Tile3_1, TutorialAnchorId::Tile3_2,
                                 TutorialAnchorId::LockedTile, TutorialAnchorId::FlowerTile,
                                 TutorialAnchorId::HiddenTile, TutorialAnchorId::RabbitTile};

// Half wait for anchors to appear, half for tiles to open, two anchors each.
std::vector<std::unique_ptr<ConditionBase>> WaitingTutorials() {
  std::vector<std::unique_ptr<ConditionBase>> out;
  for (int i = 0; i < kTutorials; ++i) {
    ConditionDesc d;
    d.type = i % 2 ? ConditionType::TileOpened : ConditionType::AnchorsAvailable;
    // Neighbouring pairs overlap and wrap round: tutorial 0 waits on entries 0 and 1, tutorial 9
    // on entries 9 and 0. So each id is waited on by two tutorials, one of each condition type.
    d.anchorsId = {kIds[i], kIds[(i + 1) % kTutorials]};
    // The expression "A" names the single condition in the list. The callback does nothing, and
    // only the root is kept; the caller owns it and disposes it.
    out.push_back(ConditionBuilder::Build("A", std::vector<ConditionDesc>{d}, [](bool) {}).root);
  }
  return out;
}

class World {
 public:
  World() : engine_(TC_DATA_DIR) {
    RegisterStoryComponents();
  }
  // The level's tiles, made active: each anchored tile announces itself.
  std::vector<platform::GameObject*> MakeTiles() {
    std::vector<platform::GameObject*> tiles;
    tiles.reserve(kTiles);
    for (int i = 0; i < kTiles; ++i) {
      platform::GameObject* o = platform::GameObject::Create("Tile");
      o->AddComponent<Tile>();
      // The step is 144 / 20 = 7 in whole numbers, so tiles 0, 7, 14 up to 133 get an anchor. Tile
      // 140 also divides by 7, but 140 / 7 = 20 fails the second test, which holds the count at
      // 20.
      if (i % (kTiles / kAnchored) == 0 && i / (kTiles / kAnchored) < kAnchored) {
        // The literal 7 is the same step as kTiles / kAnchored and has to change with it. Twenty
        // anchors over ten ids put each id on two tiles: tiles 0 and 70 both carry the first.
        SpecialTileBase::AddTutorialAnchor(*o, static_cast<int32_t>(kIds[(i / 7) % kTutorials]));
      }
      tiles.push_back(o);
    }
    return tiles;
  }
  // Also empties the caller's list, since its pointers must not be used after the destroy calls.
  // The zero-length frame lets the engine run once without advancing time.
  void Clear(std::vector<platform::GameObject*>& tiles) {
    for (platform::GameObject* o : tiles) platform::Destroy(o);
    tiles.clear();
    engine_.Frame(0.f);
  }
  platform::Engine& Engine() { return engine_; }

 private:
  QuietLog quiet_;
  platform::Engine engine_;
};

// Common body of both activation benchmarks, which differ only in whether conditions are
// listening. The event manager is cleaned at both ends so that listeners from one benchmark don't
// weigh on the next.
void Activation(benchmark::State& state, bool waiting) {
  EventManager::CleanUp();
  World world;
  auto conditions = waiting ? WaitingTutorials() : std::vector<std::unique_ptr<ConditionBase>>{};
  // Read after the conditions are built, so their own allocations stay out. Pausing the timer
  // doesn't pause this count, which therefore covers the tear-down as well.
  const long before = AllocationCount();
  for (auto _ : state) {
    std::vector<platform::GameObject*> tiles = world.MakeTiles();
    // Their first frame: the tile anchors' start announcements.
    world.Engine().Frame(0.f);
    state.PauseTiming();
    world.Clear(tiles);
    state.ResumeTiming();
  }
  // kAvgIterations divides by the number of passes: 1,000 allocations over 10 passes show as 100.
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                 benchmark::Counter::kAvgIterations);
  for (auto& c : conditions) c->Dispose();
  EventManager::CleanUp();
}

void BM_ActivateLevel(benchmark::State& state) { Activation(state, false); }
void BM_ActivateLevelWithTenTutorialsWaiting(benchmark::State& state) { Activation(state, true); }

void BM_TileBlockedChangeWithTutorialsWaiting(benchmark::State& state) {
  EventManager::CleanUp();
  World world;
  auto conditions = WaitingTutorials();
  std::vector<platform::GameObject*> tiles = world.MakeTiles();
  // Runs the anchors' start announcements before the loop, so that only the blocked changes are
  // measured.
  world.Engine().Frame(0.f);
  // The front tile is index 0, which carries the first id, and tutorials 0 and 9 both wait on that
  // id.
  Tile* tile = tiles.front()->GetComponent<Tile>();
  bool blocked = false;
  const long before = AllocationCount();
  for (auto _ : state) {
    // Flipped on each pass so that successive calls never repeat a value.
    blocked = !blocked;
    tile->SetBlocked(blocked);
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                 benchmark::Counter::kAvgIterations);
  for (auto& c : conditions) c->Dispose();
  world.Clear(tiles);
  EventManager::CleanUp();
}

BENCHMARK(BM_ActivateLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActivateLevelWithTenTutorialsWaiting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileBlockedChangeWithTutorialsWaiting)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
