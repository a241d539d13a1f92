#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/JsonRead.h"
#include "runtime/ValueJson.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"

namespace tc::testing {

// Tile corners from layer drawings: '#' cells, each tile a 2 x 2 block (a cell is half a
// tile, so blocks may sit half a tile apart). Blocks are read from the top-left.
inline std::vector<VectorInt3> CellsFromDrawing(
    const std::vector<std::vector<std::string>>& layers) {
  std::vector<VectorInt3> cells;
  for (size_t z = 0; z < layers.size(); ++z) {
    std::vector<std::string> rows = layers[z];
    for (size_t y = 0; y < rows.size(); ++y) {
      for (size_t x = 0; x < rows[y].size(); ++x) {
        if (rows[y][x] != '#') continue;
        for (size_t dy = 0; dy < 2; ++dy) {
          for (size_t dx = 0; dx < 2; ++dx) {
            EXPECT_TRUE(y + dy < rows.size() && x + dx < rows[y + dy].size() &&
                        rows[y + dy][x + dx] == '#')
                << "broken tile at " << x << ", " << y << " on layer " << z;
            if (y + dy < rows.size() && x + dx < rows[y + dy].size()) rows[y + dy][x + dx] = 'o';
          }
        }
        cells.emplace_back(static_cast<int>(x) + 1, static_cast<int>(y) + 1, static_cast<int>(z));
      }
    }
  }
  return cells;
}

// Level play's clue items and targets, as the field sees them: embedded objects of their
// size. Shipped free-item levels hold them; the field's tests read every shipped level.
inline void RegisterClueFeaturesAsEmbedded() {
  for (const char* type : {"ClueItem", "ClueTarget"}) {
    LevelFile::RegisterFeatureKind(type, [](const nlohmann::json& j) {
      auto obj = std::make_unique<EmbeddedFieldObject>();
      fieldjson::ReadKey(j, "size", obj->size);
      return std::unique_ptr<FieldObject>(std::move(obj));
    });
  }
}

// A fresh bus, a seeded random source and a captured log for every test.
class FieldWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    previous_ = platform::Random::SetCurrent(&random);
    RegisterClueFeaturesAsEmbedded();
  }
  void TearDown() override {
    platform::Random::SetCurrent(previous_);
    EventManager::CleanUp();
  }

  // A level with a tile on each cell and the given embedded objects (corner, size); the
  // fixture keeps it.
  Level& MakeLevel(const SizeInt3& size, const std::vector<VectorInt3>& cells,
                   const std::vector<std::pair<VectorInt3, SizeInt3>>& objects = {}) {
    Level& level = *levels_.emplace_back(std::make_unique<Level>());
    level.name = "Test";
    level.fieldCellSize = size;
    for (const auto& c : cells) {
      TileInfo info;
      info.cell = c;
      level.layout.push_back(info);
    }
    for (const auto& [corner, extent] : objects) {
      auto obj = std::make_unique<EmbeddedFieldObject>();
      obj->CellCoord = corner;
      obj->size = extent;
      level.features.push_back(std::move(obj));
    }
    return level;
  }

  // Builds the grid and tiles, then lets the rule work out every tile's flags.
  std::vector<Tile*> Build(Level& level) {
    auto tiles =
        level.InstantiateTiles(TileTemplate{}, settings, level.fieldCellSize, -1, false, false);
    level.UpdateBlockingState(tiles);
    return tiles;
  }

  static Tile* At(const Level& level, const VectorInt3& cell) {
    for (Tile* t : level.Tiles()) {
      if (t->CellCoord == cell) return t;
    }
    ADD_FAILURE() << "no tile at " << ToString(cell);
    return nullptr;
  }

  platform::Random random{1};
  platform::LogCapture log;
  FieldGenerationSettings settings;

 private:
  std::vector<std::unique_ptr<Level>> levels_;
  platform::Random* previous_ = nullptr;
};

}  // namespace tc::testing
