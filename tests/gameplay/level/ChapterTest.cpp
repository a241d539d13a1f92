/*
 * Checks that level templates, and the chapter that holds them, hand out the right levels. Each
 * level file is loaded as a template and instantiated, and the result is compared with a fresh
 * read of the same file, down to the symbols dealt from one seed. A template built from JSON shows
 * that features keep their concrete type and are not shared with the template. Last, a chapter
 * with two levels is asked about indexes inside and outside its range.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/MechanicControllerBase.h"

namespace tc {
namespace {

class ChapterTest : public testing::LevelWorld {
 protected:
  // The symbol dealt to every cell with this seed.
  std::map<std::tuple<int, int, int>, int32_t> Deal(Level& level, uint64_t seed) {
    // Seeding right before the deal makes it repeatable. The settings go in as a local copy, so
    // the call cannot change the level's own.
    random.Seed(seed);
    FieldGenerationSettings settings = level.fieldGenerationSettings;
    const auto pairs = level.InstantiateTiles(TileTemplate{}, settings, level.specialTiles, 0, 0, false);
    EXPECT_TRUE(pairs.has_value());
    // Keyed by cell, so two deals compare equal whatever order their tiles are listed in.
    std::map<std::tuple<int, int, int>, int32_t> dealt;
    for (const Tile* t : level.Tiles()) {
      dealt[{t->CellCoord.x, t->CellCoord.y, t->CellCoord.z}] = t->pairingInfo.pairingIndex;
    }
    return dealt;
  }
};

// A played level is a copy of its template: the same as reading its file again.
TEST_F(ChapterTest, APlayedLevelIsItsTemplateAsRead) {
  for (const auto& file : LevelFile::LevelFiles(TC_DATA_DIR "/levels")) {
    SCOPED_TRACE(file.filename().string());
    std::string error;
    auto levelTemplate = LevelTemplate::Load(file, TC_DATA_DIR, error);
    ASSERT_NE(levelTemplate, nullptr) << error;
    Level* played = levelTemplate->Instantiate(nullptr);
    // Filled straight from the file, without the template, as an independent measure for the copy.
    Level read;
    ASSERT_TRUE(LevelFile::Load(file, TC_DATA_DIR, read, error)) << error;
    EXPECT_EQ(played->name, file.stem().string());
    EXPECT_EQ(played->timeToCompleteInSeconds, read.timeToCompleteInSeconds);
    EXPECT_EQ(played->scoresForStars, read.scoresForStars);
    EXPECT_EQ(played->specialTiles.GetSpecialTilesCount(), read.specialTiles.GetSpecialTilesCount());
    EXPECT_EQ(VectorInt3(played->fieldCellSize), VectorInt3(read.fieldCellSize));
    // A difference in size has to stop the test here, because the loop uses one index for both
    // layouts.
    ASSERT_EQ(played->layout.size(), read.layout.size());
    for (size_t i = 0; i < read.layout.size(); ++i) {
      EXPECT_EQ(played->layout[i].cell, read.layout[i].cell);
      EXPECT_EQ(played->layout[i].blocked, read.layout[i].blocked);
    }
    EXPECT_EQ(Deal(*played, 9), Deal(read, 9)) << "the same settings deal the same field";
  }
}

TEST_F(ChapterTest, FeaturesAreCopiedByKind) {
  std::string error;
  // The json library takes a brace list of pairs that start with a string as an object, so each
  // cell pair needs one more pair of braces to become an object inside the layout array.
  auto levelTemplate = LevelTemplate::FromJson(
      "Features",
      {{"fieldCellSize", {8, 4, 2}},
       {"layout", {{{"cell", {1, 1, 0}}}, {{"cell", {3, 1, 0}}}}},
       {"features",
        {{{"type", "EmbeddedFieldObject"}, {"CellCoord", {7, 3, 1}}, {"size", {2, 2, 1}}},
         {{"type", "FieldBounds"}, {"CellCoord", {0, 0, 0}}}}}},
      TC_DATA_DIR, error);
  ASSERT_NE(levelTemplate, nullptr) << error;
  Level* played = levelTemplate->Instantiate(nullptr);
  ASSERT_EQ(played->features.size(), 2u);
  // The cast gives null unless the copy kept its derived type; a copy made as the base class would
  // fail here.
  const auto* embedded = dynamic_cast<const EmbeddedFieldObject*>(played->features[0].get());
  ASSERT_NE(embedded, nullptr);
  EXPECT_EQ(embedded->CellCoord, VectorInt3(7, 3, 1));
  EXPECT_EQ(VectorInt3(embedded->size), VectorInt3(2, 2, 1));
  EXPECT_NE(dynamic_cast<const FieldBounds*>(played->features[1].get()), nullptr);
  EXPECT_NE(played->features[0].get(), levelTemplate->Data().features[0].get()) << "its own";
}

TEST_F(ChapterTest, TheChapterAnswersForItsOwnLevelsOnly) {
  auto* chapter = AddComponent<Chapter>("Chapter");
  // Levels are numbered from here in the order they are added: 6 is 01_footbridge, 7 is
  // 02_lantern, and 8 is the first index past the end.
  chapter->startLevelIndex = 6;
  std::string error;
  chapter->AddLevel(LevelTemplate::Load(TC_DATA_DIR "/levels/01_footbridge.json", TC_DATA_DIR, error));
  chapter->AddLevel(LevelTemplate::Load(TC_DATA_DIR "/levels/02_lantern.json", TC_DATA_DIR, error));
  SyncLevelObject inside;
  inside.id = {CaseId::RUV, 7};
  EXPECT_EQ(EventManager::SyncBroadcast(inside).level->Name(), "02_lantern");
  SyncLevelObject outside;
  outside.id = {CaseId::RUV, 8};
  EXPECT_EQ(EventManager::SyncBroadcast(outside).level, nullptr);
  // The log counts from one, so index 8 appears as 009.
  EXPECT_TRUE(log.Contains("Level config not found for RUV-009"));
  SyncLevelsCount count;
  EXPECT_EQ(EventManager::SyncBroadcast(count).levelsCount, 2);
  SyncLevelGoal goal;
  goal.levelId = {CaseId::RUV, 6};
  EXPECT_EQ(EventManager::SyncBroadcast(goal).scoreForFirstStar, 600);
}

}  // namespace
}  // namespace tc
