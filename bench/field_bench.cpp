// The tile field's set-up and upkeep: pairing a layout and handing out its symbols, on the
// largest shipped layout and on a synthetic one far larger than any level, the whole deal of
// the largest shipped level, and the free-tile rule's upkeep after one tile leaves the grid.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "QuietLog.h"
#include "gameplay/field/FieldDeal.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"

namespace {

using namespace tc;

const FieldContent& Content() {
  static const FieldContent content = [] {
    FieldContent c;
    std::string error;
    if (!FieldContent::Load(TC_DATA_DIR, c, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    return c;
  }();
  return content;
}

std::unique_ptr<Level> ShippedLevel(const char* name) {
  auto level = std::make_unique<Level>();
  std::string error;
  if (!LevelFile::Load(std::string(TC_DATA_DIR) + "/levels/" + name, TC_DATA_DIR, *level, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  return level;
}

// Six layers, each half a tile in from the one below: 144 + 121 + 100 + 64 + 36 + 35 tiles.
std::unique_ptr<Level> SyntheticLevel() {
  auto level = ShippedLevel("12_citadel.json");
  level->layout.clear();
  level->fieldCellSize = {24, 24, 6};
  struct Band {
    int shiftX, shiftY, columns, rows;
  };
  const Band bands[] = {{0, 0, 12, 12}, {1, 1, 11, 11}, {2, 2, 10, 10},
                        {4, 4, 8, 8},   {6, 6, 6, 6},   {7, 5, 5, 7}};
  for (int z = 0; z < 6; ++z) {
    const Band& b = bands[z];
    for (int r = 0; r < b.rows; ++r) {
      for (int c = 0; c < b.columns; ++c) {
        TileInfo info;
        info.cell = {b.shiftX + 2 * c + 1, b.shiftY + 2 * r + 1, z};
        level->layout.push_back(info);
      }
    }
  }
  return level;
}

// Pairs the level's tiles and hands out symbols, from the state the tiles were made in.
void PairAndSymbols(benchmark::State& state, std::unique_ptr<Level> owned) {
  Level& level = *owned;
  QuietLog quiet;
  platform::Random random(11);
  platform::Random* previous = platform::Random::SetCurrent(&random);
  const FieldContent& content = Content();
  FieldGenerationSettings generation = level.fieldGenerationSettings;
  const TileTemplate tileTemplate{nullptr, content.tileSettings.get()};
  const std::vector<Tile*> tiles =
      level.InstantiateTiles(tileTemplate, generation, level.fieldCellSize, -1, false, false);
  level.UpdateBlockingState(tiles);
  const TileSetDesc* tileSet = content.fieldSettings->GetTileSet(FieldDeal::kDefaultTileSet);
  std::vector<PairingInfo> fresh;
  for (const Tile* t : tiles) fresh.push_back(t->pairingInfo);
  long failed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < tiles.size(); ++i) {
      tiles[i]->pairingInfo = fresh[i];
      tiles[i]->tileOption.reset();
    }
    TileSetSettings symbols = level.tileSetSettings;
    state.ResumeTiming();
    const auto pairs = level.GeneratePairs(tiles, generation, level.specialTiles, 0);
    if (!pairs) {
      ++failed;
      continue;
    }
    symbols.InitTilesPairOptions(tileSet, *pairs, generation.symbolsFillingCenter,
                                 generation.theSameSymbolUsageProbabilityOnStart, *level.fieldGrid);
    benchmark::DoNotOptimize(pairs->back().Item2()->TypeId());
  }
  platform::Random::SetCurrent(previous);
  state.counters["tiles"] = static_cast<double>(tiles.size());
  state.counters["failed"] = static_cast<double>(failed);
}

void BM_PairsAndSymbols_Shipped144(benchmark::State& state) {
  PairAndSymbols(state, ShippedLevel("12_citadel.json"));
}
BENCHMARK(BM_PairsAndSymbols_Shipped144)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_PairsAndSymbols_Synthetic500(benchmark::State& state) {
  PairAndSymbols(state, SyntheticLevel());
}
BENCHMARK(BM_PairsAndSymbols_Synthetic500)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The whole deal of the largest shipped level as an activation makes it: the tiles built,
// paired, equipped and given their symbols.
void BM_WholeDeal_Shipped144(benchmark::State& state) {
  QuietLog quiet;
  platform::Random random(3);
  platform::Random* previous = platform::Random::SetCurrent(&random);
  auto owned = ShippedLevel("12_citadel.json");
  long failed = 0;
  for (auto _ : state) {
    std::string error;
    const auto deal = FieldDeal::Make(*owned, Content(), 0, error);
    if (!deal) ++failed;
    benchmark::DoNotOptimize(deal);
  }
  platform::Random::SetCurrent(previous);
  state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_WholeDeal_Shipped144)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Takes every tile of a dealt field away in the recorded order; each removal re-evaluates
// the tiles beside and under the one that left. The field is rebuilt between rounds.
void BM_RemovalUpkeep_Shipped144(benchmark::State& state) {
  QuietLog quiet;
  platform::Random random(5);
  platform::Random* previous = platform::Random::SetCurrent(&random);
  auto owned = ShippedLevel("12_citadel.json");
  Level& level = *owned;
  std::string error;
  const auto deal = FieldDeal::Make(level, Content(), 0, error);
  if (!deal) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<Tile*> order(level.Tiles().begin(), level.Tiles().end());
  std::sort(order.begin(), order.end(), [](const Tile* a, const Tile* b) {
    return a->pairingInfo.pairingIndex < b->pairingInfo.pairingIndex;
  });
  long allocations = 0;
  for (auto _ : state) {
    const long before = AllocationCount();
    for (Tile* t : order) level.UnregisterTile(*t);
    allocations += AllocationCount() - before;
    state.PauseTiming();
    for (Tile* t : level.Tiles()) level.RegisterTile(*t, true);
    level.UpdateBlockingState(level.Tiles());
    state.ResumeTiming();
  }
  platform::Random::SetCurrent(previous);
  const double removals = static_cast<double>(order.size());
  state.counters["per_removal"] = benchmark::Counter(
      removals, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_removal"] =
      static_cast<double>(allocations) / (removals * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RemovalUpkeep_Shipped144)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
BENCHMARK_MAIN();
