// The shuffle power-up on a played field: the new pairing of the places the tiles occupy, the
// deal of the tiles onto them and the set-up of every tile's flight, on the largest shipped
// layout (144 tiles) and on a synthetic one of 500 tiles. Tiles are made from the shipped
// prepared tile, so each flight is a real trajectory.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "QuietLog.h"
#include "events/EventManager.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldComponents.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/LevelFlags.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/field/ShuffleHandler.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "runtime/GlobalCache.h"
#include "runtime/GlobalTimer.h"

namespace {

using namespace tc;

[[noreturn]] void Fail(const std::string& error) {
  std::fprintf(stderr, "%s\n", error.c_str());
  std::exit(1);
}

// Six layers, each half a tile in from the one below: 144 + 121 + 100 + 64 + 36 + 35 tiles.
void MakeSynthetic(Level& level) {
  level.layout.clear();
  level.fieldCellSize = {24, 24, 6};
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
        level.layout.push_back(info);
      }
    }
  }
  level.specialTiles = {};
  const auto flags = LevelFlags::Compute(level);
  for (size_t i = 0; i < flags.size(); ++i) {
    level.layout[i].blocked = flags[i].blocked;
    level.layout[i].topBlocked = flags[i].topBlocked;
    level.layout[i].topOverlapped = flags[i].topOverlapped;
  }
}

class World {
 public:
  explicit World(bool synthetic) : engine_(TC_DATA_DIR), random_(5) {
    previous_ = platform::Random::SetCurrent(&random_);
    RegisterFieldComponents();
    std::string error;
    if (!FieldContent::Load(TC_DATA_DIR, content_, error)) Fail(error);
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
    platform::GameObject* object = platform::GameObject::Create("Field");
    field_ = object->AddComponent<Field>();
    field_->fieldSettings = content_.fieldSettings.get();
    field_->tileSettings = content_.tileSettings.get();
    shuffle_ = object->AddComponent<ShuffleHandler>();
    field_->fieldEventHandlers.push_back(shuffle_);
    level_ = platform::GameObject::Create("Level")->AddComponent<Level>();
    if (!LevelFile::Load(std::string(TC_DATA_DIR) + "/levels/12_citadel.json", TC_DATA_DIR, *level_,
                         error))
      Fail(error);
    if (synthetic) MakeSynthetic(*level_);
    EventManager::Broadcast(EvActivateField{level_, 0, false});
    EventManager::Broadcast(EvShowTiles{});
    if (field_->tiles.size() != (synthetic ? 500u : 144u)) Fail("the level was not dealt");
    // The flights are set up, not skipped.
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, false});
  }
  ~World() { platform::Random::SetCurrent(previous_); }

  bool Shuffle() {
    SyncShuffle request(PowerUpReason::None);
    return EventManager::SyncBroadcast(request).executed;
  }
  // Ends the running shuffle so that the next may start.
  void Reset() {
    shuffle_->UnsubscribeFromEvents();
    shuffle_->SubscribeToEvents(*field_);
  }

 private:
  QuietLog quiet_;
  platform::Engine engine_;
  GlobalCache cache_;
  GlobalTimer clocks_;
  platform::Random random_;
  platform::Random* previous_ = nullptr;
  FieldContent content_;
  Field* field_ = nullptr;
  ShuffleHandler* shuffle_ = nullptr;
  Level* level_ = nullptr;
};

void ShuffleField(benchmark::State& state, bool synthetic) {
  EventManager::CleanUp();
  std::optional<World> world(std::in_place, synthetic);
  long failed = 0;
  for (auto _ : state) {
    failed += world->Shuffle() ? 0 : 1;
    state.PauseTiming();
    world->Reset();
    state.ResumeTiming();
  }
  if (failed > 0) state.SkipWithError("a shuffle did not deal");
  world.reset();
  EventManager::CleanUp();
}

void BM_Shuffle_Citadel144(benchmark::State& state) { ShuffleField(state, false); }
BENCHMARK(BM_Shuffle_Citadel144)->Unit(benchmark::kMicrosecond);

void BM_Shuffle_Synthetic500(benchmark::State& state) { ShuffleField(state, true); }
BENCHMARK(BM_Shuffle_Synthetic500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
