#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FieldWorld.h"
#include "events/EventManager.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldComponents.h"
#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/LevelFlags.h"
#include "gameplay/field/LevelLink.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "runtime/ClockWorld.h"
#include "runtime/GlobalCache.h"

namespace tc::testing {

// Four tiles in a row with two on top of the middle ones: the row's ends and both upper tiles
// are free.
inline const std::vector<VectorInt3>& RowWithTwoOnTop() {
  static const std::vector<VectorInt3> cells = CellsFromDrawing({
      {"########", "########"},
      {"  ####  ", "  ####  "},
  });
  return cells;
}
inline constexpr SizeInt3 kRowWithTwoOnTopSize{8, 2, 2};

// Every notification of one type heard while it lives, with an optional reaction.
template <NotificationPayload T>
class Heard {
 public:
  Heard() {
    EventManager::Subscribe<T>(this, &key_, [this](const T& ev) {
      events.push_back(ev);
      if (then) then(ev);
    });
  }
  ~Heard() { EventManager::Unsubscribe<T>(this, &key_); }
  Heard(const Heard&) = delete;
  Heard& operator=(const Heard&) = delete;

  size_t Count() const { return events.size(); }

  std::vector<T> events;
  std::function<void(const T&)> then;

 private:
  static inline const char key_ = 0;
};

// Stands in for level play's end-of-level notification.
struct EvTestLevelEnded {
  bool failed = false;
};
inline bool TestLevelFailed(const EvTestLevelEnded& ev) { return ev.failed; }

// Stands in for level play's tap rule: a free tile is selected, a second free tile of the same
// symbol makes a pair (smaller column first) that goes to the matching choreography.
class PairClicks : public FieldEventHandler<EvTileClick> {
 public:
  void OnEvent(const EvTileClick& ev) override {
    Tile* t = ev.tile;
    if (!t || !t->AvailableForMatch()) return;
    Tile* a = selectedLife_.Alive() ? selected_ : nullptr;
    if (a && a != t && a->Selected() && a->TypeId() == t->TypeId()) {
      selected_ = nullptr;
      ++pairs;
      const TilePair pair = t->CellCoord.x < a->CellCoord.x ? TilePair(t, a) : TilePair(a, t);
      EventManager::Broadcast(EvMatchTiles{pair});
      return;
    }
    if (a) a->SetSelected(false);
    selected_ = t;
    selectedLife_ = t->Life();
    t->SetSelected(true);
  }
  int pairs = 0;

 private:
  Tile* selected_ = nullptr;
  LifeToken selectedLife_;
};

// A fresh world for play on the field: bus, clocks (driven by hand), mode locks and game
// variables, an engine on the shipped data, a seeded random source, the shipped field
// settings, and a field object whose rule handlers each test picks.
class PlayWorld : public ClockWorld {
 protected:
  static void SetUpTestSuite() { RegisterFieldComponents(); }

  void SetUp() override {
    ClockWorld::SetUp();
    previousRandom_ = platform::Random::SetCurrent(&random);
    engine.emplace(TC_DATA_DIR);
    cache.emplace();
    LevelLink::Reset();
    LevelLink::ListenForLevelEnd<EvTestLevelEnded, &TestLevelFailed>();
    RegisterClueFeaturesAsEmbedded();
    std::string error;
    ASSERT_TRUE(FieldContent::Load(TC_DATA_DIR, content, error)) << error;
  }

  void TearDown() override {
    engine.reset();
    cache.reset();
    LevelLink::Reset();
    platform::Random::SetCurrent(previousRandom_);
    ClockWorld::TearDown();
  }

  static void Skip(bool on) {
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, on});
  }

  // The field; with engineTiles its tiles are made from the shipped prepared tile, otherwise
  // they are plain tiles without engine objects.
  Field& MakeField(bool engineTiles = false) {
    fieldObject = platform::GameObject::Create("Field");
    field = fieldObject->AddComponent<Field>();
    if (!engineTiles) content.fieldSettings->tileTemplate = platform::TemplateRef();
    field->fieldSettings = content.fieldSettings.get();
    field->tileSettings = content.tileSettings.get();
    return *field;
  }

  template <class H>
  H& AddHandler() {
    H* handler = fieldObject->AddComponent<H>();
    field->fieldEventHandlers.push_back(handler);
    return *handler;
  }

  // A level on an engine object (so the scaler can move it) with a tile on each cell, the
  // rule's start flags and the shipped symbols and generation settings.
  Level& MakeLevel(const SizeInt3& size, const std::vector<VectorInt3>& cells) {
    platform::GameObject* object = platform::GameObject::Create("Test");
    Level& level = *object->AddComponent<Level>();
    level.fieldCellSize = size;
    for (const auto& c : cells) {
      TileInfo info;
      info.cell = c;
      level.layout.push_back(info);
    }
    const auto flags = LevelFlags::Compute(level);
    for (size_t i = 0; i < flags.size(); ++i) {
      level.layout[i].blocked = flags[i].blocked;
      level.layout[i].topBlocked = flags[i].topBlocked;
      level.layout[i].topOverlapped = flags[i].topOverlapped;
    }
    const auto data = std::filesystem::path(TC_DATA_DIR);
    level.tileSetSettings =
        LevelFile::ResolveAsset("field/symbols/classic", data).get<TileSetSettings>();
    level.fieldGenerationSettings =
        LevelFile::ResolveAsset("field/generation/easy", data).get<FieldGenerationSettings>();
    return level;
  }

  // A shipped level file on an engine object.
  Level& LoadLevel(const std::string& file) {
    platform::GameObject* object = platform::GameObject::Create(file);
    Level& level = *object->AddComponent<Level>();
    std::string error;
    EXPECT_TRUE(LevelFile::Load(std::string(TC_DATA_DIR) + "/levels/" + file, TC_DATA_DIR, level,
                                error))
        << error;
    return level;
  }

  // The field activated and its tiles shown.
  void Play(Level& level, int attempts = 0) {
    EventManager::Broadcast(EvActivateField{&level, attempts, false});
    EventManager::Broadcast(EvShowTiles{});
  }

  // Frames and fixed steps of 10 ms until the engine clock reads `ms` more.
  void Advance(int64_t ms) {
    const int64_t end = now_ + ms;
    while (now_ < end) {
      now_ = std::min(end, now_ + 10);
      Tick(now_);
    }
  }
  void NextFixedStep() {
    now_ += 10;
    Step(now_);
  }

  static bool ModeOn(Mode mode) {
    SyncModeState state;
    state.mode = mode;
    return EventManager::SyncBroadcast(state).enabled;
  }
  static int TilesCount() {
    SyncTilesCount count;
    return EventManager::SyncBroadcast(count).tilesCount;
  }
  static Tile* At(const Field& f, const VectorInt3& cell) {
    for (Tile* t : f.tiles) {
      if (t->CellCoord == cell) return t;
    }
    return nullptr;
  }

  platform::Random random{7};
  platform::LogCapture log;
  std::optional<platform::Engine> engine;
  std::optional<GlobalCache> cache;
  FieldContent content;
  platform::GameObject* fieldObject = nullptr;
  Field* field = nullptr;

 private:
  platform::Random* previousRandom_ = nullptr;
  int64_t now_ = 0;
};

}  // namespace tc::testing
