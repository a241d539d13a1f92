#include <gtest/gtest.h>

#include "ShellWorld.h"
#include "app/ApplicationController.h"
#include "app/Headless.h"
#include "platform/present/Canvas.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/present/Widgets.h"
#include "runtime/TimeManager.h"

namespace tc {
namespace {

// The way a player comes into the game: the main menu's Play loads the last played chapter
// (the tutorial's first, on a new profile) on its map, whose first pin starts the first level.
class PlayFromMainMenuTest : public testing::ShellWorld {};

TEST_F(PlayFromMainMenuTest, PlayOpensTheTutorialMapWhoseFirstPinStartsTheFirstLevel) {
  BootToMainMenu();
  if (HasFatalFailure()) return;
  ScopedGameConfig builtIn(GameConfigController::LoadBuiltIn());
  std::vector<EvLevelStarted> started;
  EventManager::Subscribe<EvLevelStarted>(this, this,
                                          [&](const EvLevelStarted& e) { started.push_back(e); });
  // The version label in the menu's corner.
  platform::GameObject* version = platform::GameObject::Find("MainMenu/SafeArea/Version");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->GetComponent<platform::Text>()->GetText(),
            std::string("v") + ApplicationController::ApplicationVersion());
  platform::GameObject* play = platform::GameObject::Find("MainMenu/Play");
  ASSERT_NE(play, nullptr);
  Tap(play);
  for (int i = 0; i < 1200 && !MapIsUp(); ++i) Frames(1);
  ASSERT_TRUE(MapIsUp()) << timeline.Dump();
  EXPECT_TRUE(started.empty()) << "a new player starts on the map";
  ASSERT_TRUE(PlayCurrentPin(1200, [&] { return !started.empty(); })) << timeline.Dump();
  timeline.ExpectInOrder({"milestone TUT-001_ChapterBegin_story_point_completed",
                          "milestone TUT-001_OnMapBeforeLevel_story_point_started"});
  ASSERT_EQ(started.size(), 1u) << timeline.Dump();
  EXPECT_EQ(started[0].id, LevelId(CaseId::TUT, 0));
  EXPECT_EQ(ToString(started[0].id), "TUT-001");
  EXPECT_EQ(started[0].tilesCount, 24);
  Frames(30);
  EXPECT_FALSE(Locked(Mode::PlayerInputLocked)) << "the level is playable";
  SyncTilesCount tiles;
  EXPECT_EQ(EventManager::SyncBroadcast(tiles).tilesCount, 24);
  EXPECT_EQ(Loaded("TUT_Levels_1") + Loaded("Game") + Loaded("TUT_Location_1"), 3);
  EXPECT_EQ(Loaded("MainMenu"), 0);

  // The shipped scenes: the goal text comes from the level type's description, and the
  // application scene's time manager has stored the install time.
  SyncLevelGoal goal;
  goal.levelId = started[0].id;
  EXPECT_EQ(EventManager::SyncBroadcast(goal).levelGoal, "level_goal_classic_score");
  ASSERT_NE(TimeManager::Instance(), nullptr);
  EXPECT_EQ(TimeManager::Instance()->GetGameObject().Name(), "TimeManager");
  EXPECT_TRUE(prefs->HasKey("InstallTime"));
}

}  // namespace
}  // namespace tc
