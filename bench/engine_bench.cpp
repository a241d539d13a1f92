// The engine building objects from data: a prepared field of 144 tiles with three components
// each (target: under 1 ms), a scene of 1,000 objects, and one frame over that scene.

#include <benchmark/benchmark.h>

#include <string>

#include "AllocCounter.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"

namespace {

using namespace tc::platform;

// Settings of the size a tile's components carry.
class TileView : public Component {
 public:
  int x = 0, y = 0, z = 0;
  std::string face;
  Vector3 offset;
  // The names here are the keys that TileObject writes under "settings"; change one side and the
  // other must follow.
  void Serialize(Archive& a) override {
    a.Field("x", x).Field("y", y).Field("z", z).Field("face", face).Field("offset", offset);
  }
};

class TileShadow : public Component {
 public:
  float alpha = 1.f;
  Color color;
  void Serialize(Archive& a) override { a.Field("alpha", alpha).Field("color", color); }
};

// The only one of the three components with an Update, so it is the one whose own code runs in the
// frame benchmark.
class TileClick : public Component {
 public:
  bool interactable = true;
  // Filled from data: TileObject names the component and the method, and the method is found by
  // the name given in Register.
  BindableEvent<bool> onClick;
  void SetHighlighted(bool) {}
  void Serialize(Archive& a) override {
    a.Field("interactable", interactable).Field("onClick", onClick);
  }

 protected:
  void Update() override { benchmark::DoNotOptimize(interactable); }
};

// Every benchmark calls this first, on the one shared registry, so the same names are registered
// repeatedly in a process. They must match the "type" values in the data.
void Register() {
  auto& registry = ComponentRegistry::Instance();
  registry.Register<TileView>("TileView");
  registry.Register<TileShadow>("TileShadow");
  registry.Register<TileClick>("TileClick").Method<&TileClick::SetHighlighted>("SetHighlighted");
}

// Lays the tiles out in rows of 12 and gives the view the same place as the object: tile 30 lands
// in column 30 % 12 = 6 of row 30 / 12 = 2. The text is spliced from raw strings, so the brackets
// have to balance across the pieces.
std::string TileObject(int i) {
  const std::string n = std::to_string(i);
  return R"({"name": "Tile)" + n + R"(", "position": [)" + std::to_string(i % 12) + ", " +
         std::to_string(i / 12) + R"(, 0], "components": [
      {"type": "TileView", "settings": {"x": )" +
         std::to_string(i % 12) + R"(, "y": )" + std::to_string(i / 12) +
         R"(, "z": 0, "face": "bamboo-3", "offset": [0.1, 0.2, 0]}},
      {"type": "TileShadow", "settings": {"alpha": 0.5, "color": [0, 0, 0, 0.4]}},
      {"type": "TileClick", "settings": {"interactable": true, "onClick": [
          {"component": "TileClick", "method": "SetHighlighted"}]}}]})";
}

std::string Objects(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    // The comma goes before every object but the first, as JSON allows none at the end; a count of
    // 0 gives an empty list.
    if (i) list += ",\n";
    list += TileObject(i);
  }
  return list;
}

void BM_Instantiate144Tiles(benchmark::State& state) {
  Register();
  Engine engine;
  engine.PutData("templates/field.json",
                 R"({"name": "Field", "children": [)" + Objects(144) + "]}");
  // Loaded once, outside the loop and after PutData has supplied its text, so the timing covers
  // building the copy and not reading the template.
  const auto field = Template::Load("field");
  long allocations = 0;
  for (auto _ : state) {
    // Read inside the loop, unlike in a plain dispatch benchmark, because the clean-up further
    // down may allocate and must stay out of the sum.
    const long before = AllocationCount();
    GameObject* copy = Instantiate(field);
    allocations += AllocationCount() - before;
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    Destroy(copy);
    // The frame lets the engine finish the removal asked for by Destroy, so that copies do not
    // pile up from round to round. Both happen with the timer stopped.
    engine.Frame(0.f);
    state.ResumeTiming();
  }
  state.counters["allocs_per_copy"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Instantiate144Tiles)->Unit(benchmark::kMicrosecond);

void BM_LoadScene1000Objects(benchmark::State& state) {
  Register();
  Engine engine;
  engine.PutData("scenes/Big.json", R"({"objects": [)" + Objects(1000) + "]}");
  SceneManager::LoadScene("Big", LoadSceneMode::Single);  // reads and checks the data once
  long allocations = 0;
  for (auto _ : state) {
    const long before = AllocationCount();
    SceneManager::LoadScene("Big", LoadSceneMode::Single);
    // Added up before the frame below runs, so only the load itself is counted.
    allocations += AllocationCount() - before;
    state.PauseTiming();
    engine.Frame(0.f);  // frees the replaced scene
    state.ResumeTiming();
  }
  state.counters["allocs_per_load"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadScene1000Objects)->Unit(benchmark::kMicrosecond);

void BM_Frame1000Objects(benchmark::State& state) {
  Register();
  Engine engine;
  engine.PutData("scenes/Big.json", R"({"objects": [)" + Objects(1000) + "]}");
  SceneManager::LoadScene("Big", LoadSceneMode::Single);
  // One frame goes by before measuring, which keeps the work of a scene's first frame out of the
  // figures.
  engine.Frame(0.016f);
  long allocations = 0;
  for (auto _ : state) {
    const long before = AllocationCount();
    engine.Frame(0.016f);
    allocations += AllocationCount() - before;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Frame1000Objects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
