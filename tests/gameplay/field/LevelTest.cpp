/*
 * Checks how a level turns its layout into paired tiles, how it answers questions about timer,
 * rewards and goal text, and how it is read from JSON and given its start flags. The first fixture
 * builds a row of four tiles with a hand-made pairing: a usable pairing is taken as it stands, a
 * broken or absent one makes the generator run, and the captured log tells which of the two
 * happened. The second fixture gives each test its own directory, from which LevelFile loads
 * levels and the settings they name, and where LevelFlags rewrites a level in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FieldWorld.h"
#include "gameplay/field/FieldObject.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/LevelFlags.h"

namespace tc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class LevelTest : public testing::FieldWorld {
 protected:
  // Four tiles in a row; hand-made pairing 0 pairs them (0, 3) and (1, 2) by the given indices.
  Level& HandMade(const std::vector<int>& indices) {
    // The caller must pass four indices, one for each of these cells in order, since the loop
    // below reads one per layout entry.
    Level& level = MakeLevel({8, 2, 1}, {{1, 1, 0}, {3, 1, 0}, {5, 1, 0}, {7, 1, 0}});
    for (size_t i = 0; i < level.layout.size(); ++i) {
      PredefinedTileInfo info;
      // Two tiles belong together when half their index, rounded down, is equal: 7 and 6 are both
      // in pair 3.
      info.pairingIndex = indices[i];
      // Only the first tile gets a special kind, so a test can tell from that tile whether the
      // authored kinds were applied.
      info.tileType = i == 0 ? TileType::Locked : TileType::None;
      info.turnsCount = 3;
      level.layout[i].predefinedInfos.push_back(info);
    }
    TutorialInfo tutorial;
    PredefinedTutorialInfo anchor;
    // The tutorial mark is tied to a pairing index, not to a cell. It lands on the second tile
    // because that tile carries indices[1].
    anchor.pairingIndex = indices[1];
    anchor.anchorId = 305;
    anchor.tileSuitType = TileSuitType::Dragons;
    tutorial.tutorialInfo.push_back(anchor);
    level.tutorialInfos.push_back(tutorial);
    // The outer tiles are free at the start.
    level.layout[1].blocked = level.layout[2].blocked = true;
    return level;
  }
};

TEST_F(LevelTest, AValidHandMadePairingIsUsedAsAuthored) {
  Level& level = HandMade({7, 1, 0, 6});
  // The fifth argument is the attempt, which picks hand-made pairing 0 here. The last one decides
  // whether special kinds are ignored, and the second half of the test sets it to true.
  const auto pairs = level.InstantiateTiles(TileTemplate{}, settings, {}, 0, 0, false);
  ASSERT_TRUE(pairs.has_value());
  const auto& tiles = level.Tiles();
  ASSERT_EQ(pairs->size(), 2u);
  // In the layout order of each pair's first tile: 7 and 6 are pair 3, 1 and 0 pair 0.
  EXPECT_EQ((*pairs)[0].Item1(), tiles[0]);
  EXPECT_EQ((*pairs)[0].Item2(), tiles[3]);
  EXPECT_EQ((*pairs)[1].Item1(), tiles[1]);
  EXPECT_EQ((*pairs)[1].Item2(), tiles[2]);
  EXPECT_EQ(tiles[0]->tileType, TileType::Locked);
  EXPECT_EQ(tiles[1]->tutorialAnchorId, 305);
  EXPECT_EQ(tiles[1]->tileSuitType, TileSuitType::Dragons);
  EXPECT_TRUE(tiles[1]->Blocked()) << "authored flags are kept";
  EXPECT_FALSE(log.Contains("Generate layout"));

  Level& plain = HandMade({7, 1, 0, 6});
  const auto basic = plain.InstantiateTiles(TileTemplate{}, settings, {}, 0, 0, true);
  ASSERT_TRUE(basic.has_value());
  // The first tile was authored as Locked. Ignoring special kinds makes it Basic, while the
  // hand-made pairing is still accepted.
  EXPECT_EQ(plain.Tiles()[0]->tileType, TileType::Basic) << "ignoreSpecial";
}

TEST_F(LevelTest, ABrokenHandMadePairingFallsBackToTheGenerator) {
  struct Case {
    const char* name;
    std::vector<int> indices;
    // Part of the log message that must explain why the pairing was refused.
    const char* why;
  };
  // Halving the indices gives the groups. {0, 1, 0, 2} becomes 0, 0, 0 and 1, so one group has
  // three tiles; {0, 2, 4, 6} becomes 0, 1, 2 and 3, four groups of one. {0, 1, 2, 3} has two
  // tiles in each pair, but tile 1 is held between tiles 0 and 2, and tile 2 between tiles 1 and
  // 3, so neither pair can go first.
  const Case cases[] = {
      {"a tile without an index", {0, 1, 2, -1}, "has no pair"},
      {"a group of three and one of one", {0, 1, 0, 2}, "has 3 tiles"},
      {"groups of one", {0, 2, 4, 6}, "has 1 tiles"},
      // Each pair holds an outer tile and the inner one beside it: the inner one is never
      // free while its partner lies next to it.
      {"pairs that can never be taken", {0, 1, 2, 3},
       "it cannot be cleared: pair 0 at (1, 1, 0) and (3, 1, 0) is never free"},
  };
  for (const Case& c : cases) {
    // The log runs on from case to case, and a message left by an earlier one could satisfy the
    // checks below.
    log.Clear();
    Level& level = HandMade(c.indices);
    const auto pairs = level.InstantiateTiles(TileTemplate{}, settings, {}, 0, 0, false);
    ASSERT_TRUE(pairs.has_value()) << c.name;
    EXPECT_TRUE(log.Contains("hand-made pairing 0 of Test is broken")) << c.name;
    EXPECT_TRUE(log.Contains(c.why)) << c.name;
    EXPECT_TRUE(log.Contains("Generate layout")) << c.name;
    ASSERT_EQ(pairs->size(), 2u);
    std::vector<int> seen;
    for (const TilePair& p : *pairs) {
      EXPECT_EQ(p.Item1()->pairingInfo.PairNumber(), p.Item2()->pairingInfo.PairNumber()) << c.name;
      seen.push_back(*p.Item1()->pairingInfo.PairNumber());
    }
    // The generated pairs are numbered from 0 in the order in which they are returned, whatever
    // indices the broken pairing held.
    EXPECT_EQ(seen, (std::vector<int>{0, 1})) << c.name;
    // HandMade ties anchor 305 to this tile and Locked to the first one. Finding 0 and None shows
    // that the whole hand-made pairing was dropped, not just its indices.
    EXPECT_EQ(level.Tiles()[1]->tutorialAnchorId, 0) << "no tutorial marks from a broken pairing";
    EXPECT_EQ(level.Tiles()[0]->tileType, TileType::None) << "nor its special kinds";
  }
}

TEST_F(LevelTest, TheAttemptPicksTheHandMadePairingUnlessTheLevelFixesOne) {
  // These indices give the pairs 0, 1, 1 and 0: the outer tiles can go first and then the inner
  // two. Pairing 0 is therefore valid, and the generator can run only because another pairing was
  // asked for.
  Level& level = HandMade({0, 2, 3, 1});
  EXPECT_TRUE(level.InstantiateTiles(TileTemplate{}, settings, {}, 0, 1, false).has_value());
  EXPECT_TRUE(log.Contains("Generate layout")) << "no pairing 1: generated";
  log.Clear();
  // A pairing fixed by the level wins over the attempt: there is no pairing 5, and still pairing 0
  // is used and nothing is generated.
  level.predefinedLayoutIndex = 0;
  EXPECT_TRUE(level.InstantiateTiles(TileTemplate{}, settings, {}, 0, 5, false).has_value());
  EXPECT_TRUE(log.Contains("Select predefined layout 0"));
  EXPECT_FALSE(log.Contains("Generate layout"));
}

TEST_F(LevelTest, TimerAndSizes) {
  Level level;
  EXPECT_FALSE(level.HasTimer());
  level.timeToCompleteInSeconds = 90;
  EXPECT_TRUE(level.HasTimer());
  level.name = "CT_TCT001_Level3";
  level.timeToCompleteInSeconds = 0;
  // HasTimer does more than answer. It is the only call between setting the time to 0 and finding
  // 5 there, so for this name it also fills in the time and marks the level. The two checks below
  // depend on it having run.
  EXPECT_TRUE(level.HasTimer());
  EXPECT_EQ(level.timeToCompleteInSeconds, 5);
  EXPECT_TRUE(level.isTimedChallengeTrailLevel);
  level.fieldCellSize = {31, 17, 5};
  // A tile is two cells wide and high, and an odd cell rounds up: 31 gives 16 and 17 gives 9. The
  // depth stays 5, because a tile is one layer deep.
  const SizeInt3 tiles = level.FieldTileSize();
  EXPECT_EQ(VectorInt3(tiles), VectorInt3(16, 9, 5));

  Tile bonus;
  bonus.AddSpecialBehaviourComponent(TileType::TimeBonus, false, 0);
  EXPECT_EQ(bonus.tileType, TileType::Basic) << "a time bonus needs a level timer";
  bonus.AddSpecialBehaviourComponent(TileType::TimeBonus, true, 0);
  EXPECT_EQ(bonus.tileType, TileType::TimeBonus);
  // The cast makes a value that has no behaviour, to check that it is reported in the log.
  bonus.AddSpecialBehaviourComponent(static_cast<TileType>(12), true, 0);
  EXPECT_TRUE(log.Contains("Unknown optionType tile behaviour 12"));
}

TEST_F(LevelTest, RewardsOnOfferAndTheGoalText) {
  const LevelId id{CaseId::RUV, 4};
  std::vector<std::pair<LevelRewardType, bool>> asked;
  bool received = false;
  // This event is a question. The handler gets it by reference and writes the answer into it, and
  // the level reads that answer once the handler has run. The local received is captured by
  // reference, so each case below can set its own answer.
  EventManager::Subscribe<SyncRewardForLevelReceived>(
      this, &asked, [&](SyncRewardForLevelReceived& r) {
        EXPECT_EQ(r.levelId, id);
        asked.emplace_back(r.type, received);
        r.received = received;
      });
  struct RewardCase {
    const char* name;
    bool hasKey;
    bool box;
    LevelRewardType type;
    bool received;
    bool available;
  };
  // A reward is available when the level offers it and the record does not show it as received.
  // The case without a key does have a box, and the empty box case does have a key, so one kind of
  // reward cannot stand in for the other.
  const RewardCase rewards[] = {
      {"a key not yet received", true, false, LevelRewardType::Key, false, true},
      {"a key already received", true, false, LevelRewardType::Key, true, false},
      {"no key", false, true, LevelRewardType::Key, false, false},
      {"a mystery box", false, true, LevelRewardType::MysteryBox, false, true},
      {"an empty mystery box", true, false, LevelRewardType::MysteryBox, false, false},
      {"another type", true, true, LevelRewardType::Obsolete__TutorialBox, false, false},
  };
  for (const RewardCase& c : rewards) {
    SCOPED_TRACE(c.name);
    Level level;
    level.hasKey = c.hasKey;
    if (c.box) level.mysteryBoxRewards.push_back(ItemUnit{});
    received = c.received;
    asked.clear();
    EXPECT_EQ(level.IsRewardAvailable(id, c.type), c.available);
    EXPECT_EQ(asked.size(), c.hasKey && c.type == LevelRewardType::Key ? 1u
                            : c.box && c.type == LevelRewardType::MysteryBox ? 1u
                                                                             : 0u)
        << "the saved record is asked only about a reward on offer";
  }
  // The two owner arguments must be the ones given to Subscribe. The handler refers to locals of
  // this test, which end before the fixture's TearDown clears the bus.
  EventManager::Unsubscribe<SyncRewardForLevelReceived>(this, &asked);

  // Only two types get an answer. For another type the description stays as it arrived, which is
  // why the last case expects an empty goal.
  EventManager::Subscribe<SyncLevelTypeDesc>(this, &asked, [](SyncLevelTypeDesc& r) {
    if (r.type == LevelType::Classic) r.desc = {LevelType::Classic, "goal_classic", "goal_score"};
    if (r.type == LevelType::FreeItem) r.desc = {LevelType::FreeItem, "goal_free", ""};
  });
  struct GoalCase {
    const char* own;
    LevelType type;
    std::vector<int32_t> stars;
    const char* goal;
  };
  // The level's own text comes first. Without one, a first star threshold above zero selects the
  // type's score text if it has one, and otherwise the plain text is used. {0, 200} gives the
  // plain text, so a positive threshold further on does not count.
  const GoalCase goals[] = {
      {"own_goal", LevelType::Classic, {100}, "own_goal"},
      {"", LevelType::Classic, {100, 200}, "goal_score"},
      {"", LevelType::Classic, {0, 200}, "goal_classic"},
      {"", LevelType::Classic, {}, "goal_classic"},
      {"", LevelType::FreeItem, {100}, "goal_free"},  // no score goal for the type
      {"", LevelType::RevealItem, {100}, ""},         // the type is not described
  };
  for (const GoalCase& c : goals) {
    Level level;
    level.levelGoal = c.own;
    level.type = c.type;
    level.scoresForStars = c.stars;
    EXPECT_EQ(level.LevelGoal(), c.goal) << c.own << " " << static_cast<int>(c.type);
  }
  EventManager::Unsubscribe<SyncLevelTypeDesc>(this, &asked);
}

class LevelFileTest : public testing::FieldWorld {
 protected:
  void SetUp() override {
    FieldWorld::SetUp();
    // The process id and the test name keep test runs that go on at the same time out of each
    // other's files. A directory left over under the same name is removed first.
    dir = fs::temp_directory_path() /
          ("tc_level_file_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "field");
    // Lies in a subdirectory, so that a level refers to it as "field/shared", relative to the root
    // and without the extension.
    Write("field/shared.json",
          R"({"symbolsFillingCenter": 0.5, "theSameSymbolUsageProbabilityOnStart": 0.25})");
  }
  void TearDown() override {
    fs::remove_all(dir);
    FieldWorld::TearDown();
  }
  fs::path Write(const std::string& name, const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so the returned path can be read at once.
    std::ofstream(dir / name) << text;
    return dir / name;
  }
  fs::path dir;
};

TEST_F(LevelFileTest, ReadsEveryKeyAndResolvesSharedSettings) {
  // The last key is unknown to the loader and must not make the load fail. The bounds and the
  // hidden item start on cells that tiles also use; neither counts as taking a cell, so they do
  // not clash.
  const fs::path file = Write("level.json", R"({
    "timeToCompleteInSeconds": 120, "scoresForStars": [10, 20, 30],
    "specialTiles": {"lockedTilesCount": 2}, "type": 2, "levelGoal": "goal_text",
    "fieldCellSize": [8, 2, 1],
    "layout": [{"cell": [1, 1, 0], "origin": true}, {"cell": [3, 1, 0], "blocked": true,
                "predefinedInfos": [{"pairingIndex": 0, "IsPuzzle": true}]},
               {"cell": [5, 1, 0], "blocked": true}, {"cell": [7, 1, 0]}],
    "features": [{"type": "FieldBounds", "CellCoord": [5, 1, 0]},
                 {"type": "HiddenItem", "CellCoord": [1, 1, 0], "size": [4, 2, 1]}],
    "fieldGenerationSettings": "field/shared",
    "tileSetSettings": {"tileSuitWeights": [{"TileSuitType": 5, "weight": 2, "tileOptionsWeight": [1, 1, 1]}]},
    "somethingNew": true})");
  Level level;
  std::string error;
  ASSERT_TRUE(LevelFile::Load(file, dir, level, error)) << error;
  // The text has no key for the name, which comes from the file name without its extension.
  EXPECT_EQ(level.name, "level");
  EXPECT_EQ(level.timeToCompleteInSeconds, 120);
  EXPECT_EQ(level.scoresForStars, (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(level.specialTiles.lockedTilesCount, 2);
  EXPECT_EQ(level.type, Level::LevelType::CollectPuzzle);
  ASSERT_EQ(level.layout.size(), 4u);
  EXPECT_TRUE(level.layout[0].origin);
  EXPECT_TRUE(level.layout[1].blocked);
  EXPECT_TRUE(level.layout[1].predefinedInfos.at(0).IsPuzzle);
  EXPECT_EQ(level.layout[2].predefinedInfos.size(), 0u);
  ASSERT_EQ(level.features.size(), 2u);
  // A hidden item lies under the tiles: its area is authored, it takes no cell.
  const auto* item = dynamic_cast<const HiddenItem*>(level.features[1].get());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->CellCoord, VectorInt3(1, 1, 0));
  EXPECT_EQ(item->size.width, 4);
  EXPECT_EQ(item->size.height, 2);
  EXPECT_EQ(item->Size().width * item->Size().height * item->Size().depth, 0);
  // This number stands only in field/shared.json, so finding it here shows that the settings name
  // was followed.
  EXPECT_FLOAT_EQ(level.fieldGenerationSettings.symbolsFillingCenter, 0.5f);
  ASSERT_EQ(level.tileSetSettings.tileSuitWeights.size(), 1u);
  EXPECT_EQ(level.tileSetSettings.tileSuitWeights[0].tileSuitType, TileSuitType::Dragons);
}

TEST_F(LevelFileTest, BadFilesNameTheFieldAndLeaveTheLevelAlone) {
  struct Case {
    const char* text;
    const char* message;
  };
  // In the first case the field has columns 0 to 3 and the tile needs 4 and 5. In the second the
  // tiles need columns 0 to 1 and 1 to 2, and the message names the cell they share, not the
  // second tile's own. In the third the layout entry is blamed although the object stands later in
  // the text, so objects claim their cells before tiles do.
  const Case cases[] = {
      {R"({"fieldCellSize": [4, 2, 1], "layout": [{"cell": [5, 1, 0]}]})",
       "layout[0]: cell (5, 1, 0) lies outside"},
      {R"({"fieldCellSize": [4, 2, 1], "layout": [{"cell": [1, 1, 0]}, {"cell": [2, 1, 0]}]})",
       "layout[1]: cell (1, 1, 0) is already taken"},
      {R"({"fieldCellSize": [4, 2, 1], "layout": [{"cell": [1, 1, 0]}],
           "features": [{"type": "EmbeddedFieldObject", "CellCoord": [1, 1, 0], "size": [1, 1, 1]}]})",
       "layout[0]: cell (1, 1, 0) is already taken"},
      {R"({"fieldCellSize": [4, 2, 1], "layout": [{"cell": [1, "a", 0]}]})",
       "layout[0]: cell: [json.exception"},
      {R"({"features": [{"type": "Lamp"}]})", "features[0]: unknown feature type \"Lamp\""},
      {R"({"fieldGenerationSettings": "../secrets"})",
       "fieldGenerationSettings: \"../secrets\" is not a settings name"},
      {R"({"fieldGenerationSettings": "field/missing"})", "fieldGenerationSettings: "},
      {R"({"fieldCellSize": [0, 2, 1]})", "fieldCellSize: every side must be at least one cell"},
      {R"([1, 2])", "a level file holds one object"},
      {R"({"layout": [)", "parse error"},
  };
  for (const Case& c : cases) {
    Level level;
    // None of the texts sets this key. If Load filled the level before it knew that the whole file
    // was good, 77 could be lost.
    level.timeToCompleteInSeconds = 77;
    std::string error;
    EXPECT_FALSE(LevelFile::Load(Write("bad.json", c.text), dir, level, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    EXPECT_NE(error.find("bad.json"), std::string::npos) << "names the file: " << error;
    EXPECT_EQ(level.timeToCompleteInSeconds, 77) << "nothing overwritten";
  }
  // A name with an empty part, a leading slash or a part of two dots gives no path. Other names
  // are joined to the root and get the .json ending.
  EXPECT_FALSE(LevelFile::AssetPath(dir, "a//b"));
  EXPECT_FALSE(LevelFile::AssetPath(dir, "/etc/passwd"));
  EXPECT_FALSE(LevelFile::AssetPath(dir, "a/.."));
  EXPECT_EQ(*LevelFile::AssetPath(dir, "field/generation/easy"),
            dir / "field/generation/easy.json");
}

TEST_F(LevelFileTest, TheFlagsToolWorksOutAndChecksTheStartFlags) {
  // The lower tiles fill columns 0 to 1, 2 to 3 and 4 to 5, and the upper one 3 to 4. The middle
  // tile is thus only half covered: its stored topBlocked is wrong, and the flags that should be
  // true are absent.
  const fs::path file = Write("level.json", R"({"fieldCellSize": [6, 2, 2], "layout": [
      {"cell": [1, 1, 0]}, {"cell": [3, 1, 0], "topBlocked": true}, {"cell": [5, 1, 0]}, {"cell": [4, 1, 1]}],
      "type": 4})");
  std::ostringstream report;
  // With true as the third argument the tool only compares, and returns false when stored flags
  // differ from the rule. With false it rewrites the file, after which a second comparison must
  // find nothing.
  EXPECT_FALSE(LevelFlags::Fix(file, dir, true, report));
  EXPECT_NE(report.str().find("layout[1] at (3, 1, 0) stores blocked false, topBlocked true"),
            std::string::npos)
      << report.str();
  EXPECT_TRUE(LevelFlags::Fix(file, dir, false, report));
  // The stream still holds the earlier reports, which would otherwise show up in the next failure
  // message.
  report.str("");
  EXPECT_TRUE(LevelFlags::Fix(file, dir, true, report)) << report.str();

  Level level;
  std::string error;
  ASSERT_TRUE(LevelFile::Load(file, dir, level, error)) << error;
  // Works the flags out from the layout itself. The tile at (5, 1, 0) has its right side free at
  // the field's edge, yet it is blocked because the upper tile lies over its column 4.
  const auto flags = LevelFlags::Compute(level);
  ASSERT_EQ(flags.size(), 4u);
  EXPECT_EQ(flags[0], (LevelFlags::Flags{false, false, false}));
  EXPECT_EQ(flags[1], (LevelFlags::Flags{true, false, true})) << "half covered from above";
  EXPECT_EQ(flags[2], (LevelFlags::Flags{true, false, true}));
  EXPECT_EQ(flags[3], (LevelFlags::Flags{false, false, false}));
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The key that was already there keeps its place and gets the new value, and the two absent ones
  // follow it.
  EXPECT_NE(
      text.find(
          R"({"cell": [3, 1, 0], "topBlocked": false, "blocked": true, "topOverlapped": true})"),
      std::string::npos)
      << "one layout entry per line, other keys kept in place:\n"
      << text;
  // A key outside the layout has to survive the rewriting.
  EXPECT_NE(text.find("\"type\": 4"), std::string::npos);
}

}  // namespace
}  // namespace tc
