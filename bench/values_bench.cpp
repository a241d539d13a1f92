// Value types on the hot paths of the field and of every animation: easing curves picked by
// their enumeration and evaluated each frame, the cell ranges that list what a tile covers,
// and the lazy shuffle that draws only for what it hands out.

#include <benchmark/benchmark.h>

#include <unordered_set>
#include <vector>

#include "AllocCounter.h"
#include "platform/engine/Random.h"
#include "runtime/EasingFunction.h"
#include "runtime/EnumerableExtensions.h"
#include "runtime/VectorInt3.h"

namespace {

using tc::EasingFunction;

void BM_Easing_SelectAndEvaluate(benchmark::State& state) {
  float sum = 0.f;
  float v = 0.f;
  const long before = AllocationCount();
  for (auto _ : state) {
    for (int e = 0; e < 32; ++e) {
      const auto f = EasingFunction::GetEasingFunction(static_cast<EasingFunction::Ease>(e));
      sum += f(0.f, 1.f, v);
    }
    v = v < 1.f ? v + 0.001f : 0.f;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["allocs_per_curve"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations() * 32);
  state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_Easing_SelectAndEvaluate);

// The cells a 2 x 2 x 1 tile covers, counted down from its anchor, for a whole layout.
void BM_VectorInt3_TileCells(benchmark::State& state) {
  const tc::VectorInt3 size(2, 2, 1);
  long cells = 0;
  const long before = AllocationCount();
  for (auto _ : state) {
    for (int x = 0; x < 30; x += 2) {
      for (int y = 0; y < 20; y += 2) {
        const tc::VectorInt3 anchor(x + 1, y + 1, 0);
        for (const auto& c : tc::VectorInt3::Range(anchor, anchor - size, tc::VectorInt3::LeftDownBackward)) {
          cells += c.x;
        }
      }
    }
  }
  benchmark::DoNotOptimize(cells);
  state.counters["allocs"] = static_cast<double>(AllocationCount() - before);
  state.SetItemsProcessed(state.iterations() * 150 * 4);
}
BENCHMARK(BM_VectorInt3_TileCells);

std::vector<tc::VectorInt3> LayoutCells() {
  std::vector<tc::VectorInt3> cells;
  for (int z = 0; z < 5; ++z) {
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x) cells.emplace_back(x, y, z);
    }
  }
  return cells;
}

template <class Hash>
void HashSetOfCells(benchmark::State& state) {
  const std::vector<tc::VectorInt3> cells = LayoutCells();
  for (auto _ : state) {
    std::unordered_set<tc::VectorInt3, Hash> set(cells.begin(), cells.end());
    benchmark::DoNotOptimize(set.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(cells.size()));
}

// A field's cells in a hashed set: the container hash beside the stored GetHashCode formula.
void BM_VectorInt3_HashSet(benchmark::State& state) { HashSetOfCells<std::hash<tc::VectorInt3>>(state); }
BENCHMARK(BM_VectorInt3_HashSet);

struct StoredHashCode {
  size_t operator()(const tc::VectorInt3& v) const {
    return static_cast<size_t>(static_cast<uint32_t>(v.GetHashCode()));
  }
};
void BM_VectorInt3_HashSetByGetHashCode(benchmark::State& state) { HashSetOfCells<StoredHashCode>(state); }
BENCHMARK(BM_VectorInt3_HashSetByGetHashCode);

// Taking k of n shuffled tiles costs the copy of the n and k draws.
void BM_Shuffle_TakeFirst(benchmark::State& state) {
  tc::platform::Random random(3);
  tc::platform::Random* previous = tc::platform::Random::SetCurrent(&random);
  std::vector<int> tiles(144);
  for (int i = 0; i < 144; ++i) tiles[static_cast<size_t>(i)] = i;
  const long k = state.range(0);
  long sum = 0;
  for (auto _ : state) {
    long taken = 0;
    for (int t : tc::EnumerableExtensions::Shuffle(tiles)) {
      sum += t;
      if (++taken == k) break;
    }
  }
  benchmark::DoNotOptimize(sum);
  tc::platform::Random::SetCurrent(previous);
  state.SetItemsProcessed(state.iterations() * k);
}
BENCHMARK(BM_Shuffle_TakeFirst)->Arg(2)->Arg(144);

}  // namespace

BENCHMARK_MAIN();
