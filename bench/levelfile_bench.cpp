// Refusing level files that cannot be played: each is refused in well under a second, and
// what the refusal allocates (all of it together, so at least what it held at once) stays
// within a few megabytes, however large a grid or a layout the file asks for.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AllocCounter.h"
#include "QuietLog.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"

namespace {

using namespace tc;
namespace fs = std::filesystem;

// Two tiles on one layer keep the layout tiny, so in the cases built on it only the grid or the
// feature is large.
const std::string kTwo = R"([{"cell": [1, 1, 0]}, {"cell": [3, 1, 0]}])";

// Every looped entry ends in a comma, so one more without it closes the array: 40,001 tiles, all
// asking for the same cell.
std::string ManyTiles() {
  std::string text = R"({"fieldCellSize": [128, 128, 16], "layout": [)";
  for (int i = 0; i < 40000; ++i) text += R"({"cell":[1,1,0]},)";
  return text + R"({"cell":[1,1,0]}]})";
}

// The process id in the directory name keeps parallel runs apart. The temporary stream closes at
// the end of its statement, so the text is written out before the path is returned.
fs::path Write(const std::string& name, const std::string& text) {
  const fs::path dir = fs::temp_directory_path() / ("tc_levelfile_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / (name + ".json");
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// Callers write the file before this runs, so building its text is not counted. Each pass starts
// from a fresh Level, and a file that loads ends the process, so the average covers refusals only.
void Refuse(benchmark::State& state, const fs::path& file) {
  QuietLog quiet;
  const long bytesBefore = AllocatedBytes();
  for (auto _ : state) {
    Level level;
    std::string error;
    if (LevelFile::Load(file, TC_DATA_DIR, level, error)) {
      std::fprintf(stderr, "%s was read\n", file.c_str());
      std::exit(1);
    }
    benchmark::DoNotOptimize(error);
  }
  state.counters["bytes_per_refusal"] = benchmark::Counter(
      static_cast<double>(AllocatedBytes() - bytesBefore) / static_cast<double>(state.iterations()));
}

// Each side fits a signed 32-bit integer, but their product, 8e27 cells, is beyond 64 bits.
void BM_Refuse_HugeGrid(benchmark::State& state) {
  Refuse(state, Write("huge", R"({"fieldCellSize": [2000000000, 2000000000, 2000000000], "layout": )" +
                                  kTwo + "}"));
}
BENCHMARK(BM_Refuse_HugeGrid);

// Here the product, 1e12 cells, overflows 32 bits but fits 64.
void BM_Refuse_WideGrid(benchmark::State& state) {
  Refuse(state, Write("wide", R"({"fieldCellSize": [100000, 100000, 100], "layout": )" + kTwo + "}"));
}
BENCHMARK(BM_Refuse_WideGrid);

void BM_Refuse_40000Tiles(benchmark::State& state) { Refuse(state, Write("many", ManyTiles())); }
BENCHMARK(BM_Refuse_40000Tiles);

// The feature spans 128 × 128 × 16 = 262,144 cells, as many as the grid itself, and starts at a
// far corner.
void BM_Refuse_FeatureAsLargeAsTheGrid(benchmark::State& state) {
  Refuse(state, Write("feature", R"({"fieldCellSize": [128, 128, 16], "layout": )" + kTwo +
                                     R"(, "features": [{"type": "EmbeddedFieldObject",
                                     "CellCoord": [127, 127, 15], "size": [128, 128, 16]}]})"));
}
BENCHMARK(BM_Refuse_FeatureAsLargeAsTheGrid);

// The brackets balance, so depth is the only thing extreme about these 400,000 bytes.
void BM_Refuse_DeepNesting(benchmark::State& state) {
  Refuse(state, Write("deep", std::string(200000, '[') + std::string(200000, ']')));
}
BENCHMARK(BM_Refuse_DeepNesting);

}  // namespace

BENCHMARK_MAIN();
