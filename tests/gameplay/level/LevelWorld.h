#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/Tile.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelComponents.h"
#include "gameplay/profile/ProfileComponents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "runtime/CommandReaper.h"
#include "runtime/GlobalCache.h"
#include "runtime/GlobalTimer.h"
#include "runtime/Ticks.h"

namespace tc::testing {

// Every notification of one type, in the order sent; unsubscribes when it goes.
template <class T>
class Recorder {
 public:
  Recorder() {
    EventManager::Subscribe<T>(this, &key_, [this](const T& ev) {
      events.push_back(ev);
      if (onEvent) onEvent(ev);
    });
  }
  ~Recorder() { EventManager::Unsubscribe<T>(this, &key_); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  size_t size() const { return events.size(); }
  const T& back() const { return events.back(); }

  std::vector<T> events;
  std::function<void(const T&)> onEvent;

 private:
  static inline const char key_ = 0;
};

// A row of tiles on one layer: the two ends free, the others held from both sides.
inline nlohmann::json RowLevel(int count, int seconds = 0) {
  nlohmann::json layout = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    const bool inner = i > 0 && i < count - 1;
    layout.push_back({{"cell", {2 * i + 1, 1, 0}}, {"blocked", inner}});
  }
  return {{"fieldCellSize", {2 * count, 2, 1}},
          {"layout", layout},
          {"scoresForStars", {1000, 2000, 3000}},
          {"timeToCompleteInSeconds", seconds},
          {"timeBonusCoef", 1.5},
          {"tileSetSettings", "field/symbols/starter"},
          {"fieldGenerationSettings", "field/generation/easy"}};
}

// The game's data for every test: a bus with no listeners left over, an engine on the data,
// a seeded random source, in-memory preferences and the built-in configuration.
class GameDataWorld : public ::testing::Test {
 protected:
  // The bus is cleared before the fixture's members subscribe.
  GameDataWorld() { EventManager::CleanUp(); }

  void SetUp() override {
    platform::Time::Reset();
    previousRandom_ = platform::Random::SetCurrent(&random);
    RegisterLevelComponents();
    RegisterProfileComponents();
    engine = std::make_unique<platform::Engine>(TC_DATA_DIR);
    config = std::make_unique<ScopedGameConfig>(GameConfigController::LoadBuiltIn());
  }
  void TearDown() override {
    engine.reset();
    config.reset();
    platform::Random::SetCurrent(previousRandom_);
    EventManager::CleanUp();
  }

  void Frames(int count, float dt = 1.f / 60.f) {
    for (int i = 0; i < count; ++i) engine->Frame(dt);
  }
  static bool ModeOn(Mode mode) {
    SyncModeState state;
    state.mode = mode;
    return EventManager::SyncBroadcast(state).enabled;
  }

  platform::Random random{7};
  platform::LogCapture log;
  platform::ScopedMemoryPreferences prefs;
  std::unique_ptr<platform::Engine> engine;
  std::unique_ptr<ScopedGameConfig> config;

 private:
  platform::Random* previousRandom_ = nullptr;
};

// The same with the clocks and mode locks the application object would own, and its ticks.
class LevelWorld : public GameDataWorld {
 protected:
  void SetUp() override {
    GameDataWorld::SetUp();
    cache = std::make_unique<GlobalCache>();
    timer = std::make_unique<GlobalTimer>();
    engine->AddHook(platform::LoopHook::FixedStep, [] {
      RetireScope scope;
      EventManager::Broadcast(EvFixedUpdate{});
    });
    engine->AddHook(platform::LoopHook::Update, [] {
      RetireScope scope;
      EventManager::Broadcast(EvUpdate{});
    });
  }
  void TearDown() override {
    timer->Dispose();
    cache->Dispose();
    engine.reset();
    timer.reset();
    cache.reset();
    GameDataWorld::TearDown();
  }

  // Whole frames of at most a quarter of a second until that much time has passed.
  void Seconds(float seconds) {
    while (seconds > 1e-6f) {
      const float dt = std::min(seconds, 0.25f);
      engine->Frame(dt);
      seconds -= dt;
    }
  }

  static void SetSkipChoreographies(bool skip) {
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, skip});
  }

  template <class C>
  C* AddComponent(const std::string& name = "Object") {
    return platform::GameObject::Create(name)->AddComponent<C>();
  }

  std::unique_ptr<GlobalCache> cache;
  std::unique_ptr<GlobalTimer> timer;
};

}  // namespace tc::testing
