#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FieldWorld.h"
#include "gameplay/field/FieldCommands.h"
#include "gameplay/field/FieldComponents.h"
#include "gameplay/field/FieldDeal.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/LevelFlags.h"
#include "platform/engine/Engine.h"
#include "runtime/CommandLine.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

class ShippedLevelsTest : public testing::FieldWorld {
 protected:
  void SetUp() override {
    FieldWorld::SetUp();
    std::string error;
    ASSERT_TRUE(FieldContent::Load(TC_DATA_DIR, content, error)) << error;
    files = LevelFile::LevelFiles(fs::path(TC_DATA_DIR) / "levels");
  }
  Level& Load(const fs::path& file) {
    Level& level = *loaded.emplace_back(std::make_unique<Level>());
    std::string error;
    EXPECT_TRUE(LevelFile::Load(file, TC_DATA_DIR, level, error)) << error;
    return level;
  }
  std::vector<std::unique_ptr<Level>> loaded;
  FieldContent content;
  std::vector<fs::path> files;
};

TEST_F(ShippedLevelsTest, LayoutsSpanTheShapesTheGameNeeds) {
  ASSERT_GE(files.size(), 12u);
  std::set<size_t> sizes;
  bool fiveLayersOf144 = false;
  for (const fs::path& f : files) {
    const Level& level = Load(f);
    const size_t n = level.layout.size();
    EXPECT_GE(n, 24u) << f;
    EXPECT_LE(n, 144u) << f;
    EXPECT_EQ(n % 2, 0u) << f;
    EXPECT_LE(level.fieldCellSize.depth, 5) << f;
    sizes.insert(n);
    fiveLayersOf144 = fiveLayersOf144 || (n == 144 && level.fieldCellSize.depth == 5);
    // Half-tile offsets: some tile of a layer sits an odd number of cells from the one below.
    bool halfOffset = false;
    for (const TileInfo& a : level.layout) {
      for (const TileInfo& b : level.layout) {
        const VectorInt3 d = VectorInt3::Abs(a.cell - b.cell);
        halfOffset = halfOffset || (d.z <= 1 && (d.x == 1 || d.y == 1) && d.x <= 2 && d.y <= 2);
      }
    }
    EXPECT_TRUE(halfOffset) << f;
  }
  EXPECT_TRUE(sizes.count(24) && sizes.count(144));
  EXPECT_TRUE(fiveLayersOf144);
}

TEST_F(ShippedLevelsTest, EveryDealCanBeClearedInItsRecordedOrder) {
  for (const fs::path& f : files) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      random.Seed(seed);
      Level& level = Load(f);
      std::string error;
      const auto deal = FieldDeal::Make(level, content, 0, error);
      ASSERT_TRUE(deal.has_value()) << f << " seed " << seed << ": " << error;

      std::map<int32_t, std::vector<Tile*>> byOrder;
      std::map<int32_t, int> symbolCount;
      for (Tile* t : level.Tiles()) {
        ASSERT_TRUE(t->tileOption) << f << " seed " << seed;
        byOrder[t->pairingInfo.PairNumber().value_or(-1)].push_back(t);
        ++symbolCount[t->TypeId()];
      }
      EXPECT_EQ(byOrder.count(-1), 0u) << "every tile is paired";
      for (const auto& [symbol, count] : symbolCount)
        EXPECT_EQ(count % 2, 0) << f << " symbol " << symbol;
      for (auto& [order, pair] : byOrder) {
        ASSERT_EQ(pair.size(), 2u) << f << " seed " << seed << " order " << order;
        EXPECT_EQ(pair[0]->TypeId(), pair[1]->TypeId())
            << f << " seed " << seed << " order " << order;
        EXPECT_TRUE(level.fieldGrid->CanGetTile(*pair[0]) && level.fieldGrid->CanGetTile(*pair[1]))
            << f << " seed " << seed << ": pair " << order << " is not free when its turn comes";
        level.UnregisterTile(*pair[0]);
        level.UnregisterTile(*pair[1]);
      }
      for (const Tile* t : level.Tiles()) EXPECT_FALSE(t->IsOnField);
    }
  }
}

TEST_F(ShippedLevelsTest, TheSameSeedGivesTheSameDeal) {
  for (const fs::path& f : files) {
    std::string deals[3];
    for (int run = 0; run < 3; ++run) {
      random.Seed(run == 2 ? 99 : 42);
      Level& level = Load(f);
      std::string error;
      const auto deal = FieldDeal::Make(level, content, 0, error);
      ASSERT_TRUE(deal.has_value()) << error;
      deals[run] = deal->ToJson().dump();
    }
    EXPECT_EQ(deals[0], deals[1]) << f;
    EXPECT_NE(deals[0], deals[2]) << f << ": another seed, another deal";
  }
}

TEST_F(ShippedLevelsTest, TheShippedTileTemplateMakesTheTilesOfALevelObject) {
  RegisterFieldComponents();
  platform::Engine engine(TC_DATA_DIR);
  platform::GameObject* object = platform::GameObject::Create("12_citadel");
  Level* level = object->AddComponent<Level>();
  std::string error;
  ASSERT_TRUE(LevelFile::Load(fs::path(TC_DATA_DIR) / "levels" / "12_citadel.json", TC_DATA_DIR,
                              *level, error))
      << error;
  const TileTemplate tileTemplate{content.fieldSettings->tileTemplate.Get(),
                                  content.tileSettings.get()};
  ASSERT_NE(tileTemplate.prefab, nullptr);
  FieldGenerationSettings generation = level->fieldGenerationSettings;
  const auto pairs =
      level->InstantiateTiles(tileTemplate, generation, level->specialTiles, 0, 0, false);
  ASSERT_TRUE(pairs.has_value());
  EXPECT_EQ(object->GetTransform().ChildCount(), 144);
  for (const Tile* t : level->Tiles()) EXPECT_EQ(t->ComputeCellCord(), t->CellCoord);
}

TEST_F(ShippedLevelsTest, TheDealCommandPrintsTheDeal) {
  const std::string file = (fs::path(TC_DATA_DIR) / "levels" / "09_manor.json").string();
  // The field's tools on a command line of their own, as `tilecase` registers them.
  const auto run = [](const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine cli("tilecase", "", out, err);
    FieldCommands::Register(cli, TC_DATA_DIR);
    return cli.Run(args);
  };
  std::ostringstream out, err;
  const std::vector<std::string> args{"deal", "--level", file, "--seed", "5"};
  ASSERT_EQ(run(args, out, err), 0) << err.str();
  const auto j = nlohmann::json::parse(out.str());
  EXPECT_EQ(j["size"], (nlohmann::json{20, 12, 4}));
  EXPECT_EQ(j["tiles"].size(), 96u);
  EXPECT_EQ(j["objects"], nlohmann::json::parse(R"([{"cell": [7, 9, 0], "size": [4, 2, 1]}])"));
  std::map<int, int> perOrder;
  for (const auto& t : j["tiles"]) {
    ASSERT_TRUE(t.contains("cell") && t.contains("symbol") && t.contains("type") &&
                t.contains("order"));
    ++perOrder[t["order"].get<int>()];
  }
  EXPECT_EQ(perOrder.size(), 48u);
  for (const auto& [order, n] : perOrder) EXPECT_EQ(n, 2) << order;

  std::ostringstream again;
  ASSERT_EQ(run(args, again, err), 0);
  EXPECT_EQ(out.str(), again.str());

  struct Bad {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const Bad bad[] = {
      {{"deal", "--level", file}, 2, "--seed is required"},
      {{"deal", "--level", file, "--seed", "-3"}, 2, "wants a whole number from 0, not '-3'"},
      {{"deal", "--level", file, "--seed", "1", "--fast"}, 2, "not expected: --fast"},
      {{"deal", "--level", file, "--seed", "1", "extra"}, 2, "usage: tilecase deal [OPTIONS]"},
      {{"deal", "--level", "nowhere.json", "--seed", "1"}, 1, "nowhere.json: no such file"},
  };
  for (const Bad& b : bad) {
    std::ostringstream o, e;
    EXPECT_EQ(run(b.args, o, e), b.code);
    EXPECT_NE(e.str().find(b.message), std::string::npos) << e.str();
    EXPECT_TRUE(o.str().empty());
  }
}

}  // namespace
}  // namespace tc
