/*
 * Runs the level files of the data folder through loading and dealing, and checks that layouts
 * have the needed shapes, that deals can be cleared, and that a seed gives the same deal again.
 * Where a test deals, it seeds the random source first, then loads a new level, then calls
 * FieldDeal::Make, because a deal changes the level it is made on. Results are read from the
 * level's tiles or compared as the deal's JSON text. The last two tests go through the engine's
 * tile template and through the command line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
    // A fatal failure in SetUp keeps the test body from running, so no test works on content that
    // did not load.
    ASSERT_TRUE(FieldContent::Load(TC_DATA_DIR, content, error)) << error;
    files = LevelFile::LevelFiles(fs::path(TC_DATA_DIR) / "levels");
  }
  // The fixture owns the level until the test ends, and the reference stays good as the list grows
  // because the level lives on the heap. A failed load is reported but does not stop the caller,
  // since the fatal assertions need a function that returns nothing.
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
  // Without a minimum, an empty folder would pass the loop below with nothing checked.
  ASSERT_GE(files.size(), 12u);
  std::set<size_t> sizes;
  bool fiveLayersOf144 = false;
  for (const fs::path& f : files) {
    const Level& level = Load(f);
    const size_t n = level.layout.size();
    EXPECT_GE(n, 24u) << f;
    EXPECT_LE(n, 144u) << f;
    // Tiles leave the field in pairs, so an odd count could never be cleared.
    EXPECT_EQ(n % 2, 0u) << f;
    EXPECT_LE(level.fieldCellSize.depth, 5) << f;
    sizes.insert(n);
    // One level must have both properties; a flat level of 144 and a small one of five layers
    // would not do.
    fiveLayersOf144 = fiveLayersOf144 || (n == 144 && level.fieldCellSize.depth == 5);
    // Half-tile offsets: some tile of a layer sits an odd number of cells from the one below.
    bool halfOffset = false;
    for (const TileInfo& a : level.layout) {
      for (const TileInfo& b : level.layout) {
        const VectorInt3 d = VectorInt3::Abs(a.cell - b.cell);
        // A difference of 1 in x or y is half a tile. For example, (1, 0, 1) counts, while (2, 0,
        // 0), two tiles side by side, does not, and (1, 4, 0) is too far apart. A tile compared
        // with itself gives zeros and does not count.
        halfOffset = halfOffset || (d.z <= 1 && (d.x == 1 || d.y == 1) && d.x <= 2 && d.y <= 2);
      }
    }
    EXPECT_TRUE(halfOffset) << f;
  }
  // The range check in the loop only sets limits; this asks that both ends really occur.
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
        // Tiles without a pair number gather under -1, which the check below expects to be
        // missing. The map sorts its keys, so the later loop plays the pairs in their recorded
        // order.
        byOrder[t->pairingInfo.PairNumber().value_or(-1)].push_back(t);
        ++symbolCount[t->TypeId()];
      }
      EXPECT_EQ(byOrder.count(-1), 0u) << "every tile is paired";
      for (const auto& [symbol, count] : symbolCount)
        EXPECT_EQ(count % 2, 0) << f << " symbol " << symbol;
      for (auto& [order, pair] : byOrder) {
        // Fatal, because the lines below read pair[0] and pair[1].
        ASSERT_EQ(pair.size(), 2u) << f << " seed " << seed << " order " << order;
        EXPECT_EQ(pair[0]->TypeId(), pair[1]->TypeId())
            << f << " seed " << seed << " order " << order;
        // Both tiles are tested before either is removed. After removing one, a pair in which one
        // tile blocks the other would look free.
        EXPECT_TRUE(level.fieldGrid->CanGetTile(*pair[0]) && level.fieldGrid->CanGetTile(*pair[1]))
            << f << " seed " << seed << ": pair " << order << " is not free when its turn comes";
        // Taking the pair off the grid is what may free the tiles of the next pairs, so this
        // replays the game move by move.
        level.UnregisterTile(*pair[0]);
        level.UnregisterTile(*pair[1]);
      }
      // After the last pair no tile may still count as lying on the field.
      for (const Tile* t : level.Tiles()) EXPECT_FALSE(t->IsOnField);
    }
  }
}

TEST_F(ShippedLevelsTest, TheSameSeedGivesTheSameDeal) {
  for (const fs::path& f : files) {
    std::string deals[3];
    for (int run = 0; run < 3; ++run) {
      // Runs 0 and 1 share seed 42 and run 2 takes 99.
      random.Seed(run == 2 ? 99 : 42);
      Level& level = Load(f);
      std::string error;
      const auto deal = FieldDeal::Make(level, content, 0, error);
      ASSERT_TRUE(deal.has_value()) << error;
      deals[run] = deal->ToJson().dump();
    }
    EXPECT_EQ(deals[0], deals[1]) << f;
    // Guards against a generator that ignores its seed, which would pass the equality check above.
    EXPECT_NE(deals[0], deals[2]) << f << ": another seed, another deal";
  }
}

// Deals recorded from the generator as it stood before its data was laid out flat: a change
// that makes the deal faster must not change which field a seed gives. A level added or
// changed on purpose gets its line here anew.
TEST_F(ShippedLevelsTest, EachSeedDealsTheFieldItDealtBefore) {
  // The three hashes in a row below stand in this order, so the second one belongs to seed 7.
  // Changing the list means recording the rows again.
  const uint64_t seeds[] = {1, 7, 42};
  // Keyed by file name. Rows may hold equal hashes, as 02_lantern.json and 13_lamplight.json do,
  // when two levels deal the same fields.
  const std::map<std::string, std::array<uint64_t, 3>> recorded = {
      {"01_footbridge.json", {0x64e92aaa2a85a0afull, 0xdac0add4919a5053ull, 0x9ac7804f0186c09dull}},
      {"02_lantern.json", {0xd686eaddaec1a2full, 0x16a6fbefe170cc0dull, 0x27e0b6cbb4ac82f9ull}},
      {"03_keyhole.json", {0xc0813bafd1c334d7ull, 0x94345f73affe1dbdull, 0xe1b668d10db8f4e5ull}},
      {"04_badge.json", {0x29f16ef82caaab62ull, 0x8ff90e4128655dc2ull, 0x6eec0a5fa185f364ull}},
      {"05_magnifier.json", {0x7c9f5f4950536999ull, 0xe5b8c06e45a5ea87ull, 0xc47191cb4b7246bull}},
      {"06_pipe.json", {0xc7b2b8d1ead4c050ull, 0xd1bc984e9633cb74ull, 0xdfdcebd25aa97674ull}},
      {"07_hat.json", {0x47ad29329b3ef91eull, 0x2e3ce6ed1a5cb614ull, 0x98a3616408c3ddeeull}},
      {"08_clocktower.json", {0x722d6729340714ebull, 0x88353fab7b3890b7ull, 0x556881a18d9b6cd7ull}},
      {"09_manor.json", {0x8f7da110602f95b2ull, 0xfa0b721189671a1cull, 0xd7858c650941b844ull}},
      {"10_ferry.json", {0x2ca6c5403588913aull, 0x94637a23f1f1a98eull, 0xfd3f22a3c30be9fcull}},
      {"11_archive.json", {0x6333aba35be4a63bull, 0x166ddd022edfdc7bull, 0x3be57a3f2952c2cfull}},
      {"12_citadel.json", {0x405baf223737c91cull, 0xfee6fd50f11ba584ull, 0x95e84d10397927aull}},
      {"13_lamplight.json", {0xd686eaddaec1a2full, 0x16a6fbefe170cc0dull, 0x27e0b6cbb4ac82f9ull}},
      {"13_specials.json", {0x129b850fde90f41ull, 0xe8aabccb47408401ull, 0x7351f0db2e2ba947ull}},
      {"14_lockpick.json", {0x3325a6182e3859full, 0x9e5c3432ddec111bull, 0x7ef2778d56037ba7ull}},
      {"15_badge_code.json", {0x9c98ae54127e9234ull, 0x1870d7c2be552faull, 0x56653648db01b660ull}},
      {"16_safe.json", {0xce37ae316265f0fbull, 0x140ceec30190da7full, 0x3099bddb1f10d47ull}},
      {"17_footprints.json", {0x5aacb50a0d5ef722ull, 0xf9dd11ab18605bd2ull, 0x3efaa513e7e1f3d6ull}},
      {"18_pipe_dream.json", {0x9c98ae54127e9234ull, 0x1870d7c2be552faull, 0x56653648db01b660ull}},
      {"19_interrogation.json",
       {0x3325a6182e3859full, 0x9e5c3432ddec111bull, 0x7ef2778d56037ba7ull}},
      {"20_showdown.json", {0x5aacb50a0d5ef722ull, 0xf9dd11ab18605bd2ull, 0x3efaa513e7e1f3d6ull}},
      {"21_evidence_run.json",
       {0xb1d27857733060afull, 0x25e1c4baf581934bull, 0xf3292487b6b0bde3ull}},
      {"22_crossroads.json", {0x2dc13d00beab22c4ull, 0xfaf2425f314e2ccaull, 0x109451597a2b502cull}},
      {"23_hidden_evidence.json",
       {0xce37ae316265f0fbull, 0x140ceec30190da7full, 0x3099bddb1f10d47ull}},
      {"TCT_01_footbridge.json",
       {0xce37ae316265f0fbull, 0x140ceec30190da7full, 0x3099bddb1f10d47ull}},
      {"TCT_02_lantern.json", {0xd686eaddaec1a2full, 0x16a6fbefe170cc0dull, 0x27e0b6cbb4ac82f9ull}},
      {"TCT_03_keyhole.json",
       {0xc0813bafd1c334d7ull, 0x94345f73affe1dbdull, 0xe1b668d10db8f4e5ull}},
      {"TCT_04_badge.json", {0x29f16ef82caaab62ull, 0x8ff90e4128655dc2ull, 0x6eec0a5fa185f364ull}},
  };
  // FNV-1a over the deal's JSON: stable across machines and library versions.
  const auto hash = [](const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    // The byte is taken as unsigned because a plain char may be signed, and a value above 127
    // would then flip the upper bits too. The product wraps at 64 bits, which is defined for
    // unsigned numbers and part of the hash.
    for (const unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  std::set<std::string> seen;
  for (const fs::path& f : files) {
    const std::string name = f.filename().string();
    // A missing row is not fatal here, so one run reports the hashes of all three seeds for a new
    // level.
    const auto it = recorded.find(name);
    for (size_t i = 0; i < std::size(seeds); ++i) {
      random.Seed(seeds[i]);
      Level& level = Load(f);
      std::string error;
      const auto deal = FieldDeal::Make(level, content, 0, error);
      ASSERT_TRUE(deal.has_value()) << name << ": " << error;
      const uint64_t got = hash(deal->ToJson().dump());
      if (it == recorded.end()) {
        // Prints the value in the form the table uses, ready to be put there; the continue then
        // keeps the end iterator from being read.
        ADD_FAILURE() << name << " seed " << seeds[i] << " has no recorded deal: 0x" << std::hex
                      << got << "ull";
        continue;
      }
      EXPECT_EQ(got, it->second[i])
          << name << " seed " << seeds[i] << ": 0x" << std::hex << got << "ull";
    }
    seen.insert(name);
  }
  // The other direction: a row whose level file has disappeared fails too, so the table and the
  // folder hold the same names.
  for (const auto& [name, hashes] : recorded) EXPECT_TRUE(seen.count(name)) << name << " is gone";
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
  // Only borrows the prefab and the tile settings; both stay owned by the fixture's content.
  const TileTemplate tileTemplate{content.fieldSettings->tileTemplate.Get(),
                                  content.tileSettings.get()};
  ASSERT_NE(tileTemplate.prefab, nullptr);
  // A copy, so the level's own settings stay as they were loaded.
  FieldGenerationSettings generation = level->fieldGenerationSettings;
  const auto pairs =
      level->InstantiateTiles(tileTemplate, generation, level->specialTiles, 0, 0, false);
  ASSERT_TRUE(pairs.has_value());
  // The tiles hang under the level's object as children, one for each of the 144 places in this
  // layout.
  EXPECT_EQ(object->GetTransform().ChildCount(), 144);
  for (const Tile* t : level->Tiles()) EXPECT_EQ(t->ComputeCellCord(), t->CellCoord);
}

TEST_F(ShippedLevelsTest, TheDealCommandPrintsTheDeal) {
  const std::string file = (fs::path(TC_DATA_DIR) / "levels" / "09_manor.json").string();
  // The field's tools on a command line of their own, as `tilecase` registers them.
  const auto run = [](const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // A new command line for each run, so no option from an earlier call is carried over.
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
  // The 96 tiles make 96 / 2 = 48 pairs, and the order numbers must be shared by exactly two tiles
  // each.
  EXPECT_EQ(perOrder.size(), 48u);
  for (const auto& [order, n] : perOrder) EXPECT_EQ(n, 2) << order;

  // The same arguments must print the same text, byte for byte.
  std::ostringstream again;
  ASSERT_EQ(run(args, again, err), 0);
  EXPECT_EQ(out.str(), again.str());

  struct Bad {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  // Code 2 stands for a command line that is wrong in itself, code 1 for a correct one whose level
  // file does not exist.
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
    // Looks for the message anywhere in the error text, so wording around it may change.
    EXPECT_NE(e.str().find(b.message), std::string::npos) << e.str();
    // A failed command prints nothing to the normal output, so a reader of that stream does not
    // get part of a deal.
    EXPECT_TRUE(o.str().empty());
  }
}

}  // namespace
}  // namespace tc
