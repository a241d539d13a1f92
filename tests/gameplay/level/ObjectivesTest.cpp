/*
 * Tests the objectives on their own, without a level session: controllers are added to bare
 * objects and driven by events on the bus. A controller answers a met goal with
 * EvStartLevelCompletion, which the fixture records. Field choreographies are imitated by
 * switching their mode on and off, and the tests check that waiting actions and the reveal check
 * run only when the last of them ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/MechanicControllerBase.h"

namespace tc {
namespace {

using testing::Recorder;

class ObjectivesTest : public testing::LevelWorld {
 protected:
  // The mode is counted, so each call with true needs its own call with false before the
  // choreography is over.
  static void Choreography(bool on) {
    EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, on});
  }
  Recorder<EvStartLevelCompletion> requests;
};

TEST_F(ObjectivesTest, TheClassicObjectiveIsMetByAnEmptyField) {
  auto* classic = AddComponent<ClassicMechanicController>();
  classic->Init();
  EventManager::Broadcast(EvFieldIsEmpty{});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests.back().goalReached);
  EXPECT_EQ(requests.back().levelFailReason, LevelFailReason::None);
  classic->Dispose();
  // The event is sent again after Dispose, so the count staying at 1 shows that the controller no
  // longer listens.
  EventManager::Broadcast(EvFieldIsEmpty{});
  EXPECT_EQ(requests.size(), 1u) << "a disposed objective is deaf";
}

TEST_F(ObjectivesTest, ActionsWaitForTheEndOfTheFieldChoreography) {
  auto* objective = AddComponent<ClassicMechanicController>();
  std::vector<std::string> ran;
  objective->WaitFieldChoreographyCompletion([&] { ran.push_back("now"); });
  EXPECT_EQ(ran, std::vector<std::string>{"now"}) << "nothing plays: inside the call";

  Choreography(true);
  objective->WaitFieldChoreographyCompletion([&] { ran.push_back("first"); });
  objective->WaitFieldChoreographyCompletion([&] { ran.push_back("second"); });
  // Switching another mode on and off must not release the actions that wait for the choreography.
  EventManager::Broadcast(EvToggleMode{Mode::GavelActive, true});
  EventManager::Broadcast(EvToggleMode{Mode::GavelActive, false});
  Choreography(true);  // a second count: the lock stays on
  EXPECT_EQ(ran.size(), 1u);
  // The count goes from 2 to 1 here, so nothing runs yet; the next call takes it to 0 and both
  // actions run in the order they were added.
  Choreography(false);
  EXPECT_EQ(ran.size(), 1u);
  Choreography(false);
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "first", "second"}));
  Choreography(true);
  Choreography(false);
  EXPECT_EQ(ran.size(), 3u) << "a later choreography does not run them again";

  Choreography(true);
  objective->WaitFieldChoreographyCompletion([&] { ran.push_back("dropped"); });
  objective->Dispose();
  Choreography(false);
  EXPECT_EQ(ran.size(), 3u) << "disposal drops what waits";
}

class RevealItemTest : public ObjectivesTest {
 protected:
  // Builds a field 8 cells wide with tiles at x 1 and 3 and puts the hidden items under it. The
  // features are filled in before the controller is initialised, and the field's activation is
  // sent last, when both the tiles and the controller exist.
  Level& MakeLevel(std::vector<std::pair<VectorInt3, SizeInt3>> items) {
    level = platform::GameObject::Create("Level")->AddComponent<Level>();
    level->fieldCellSize = {8, 4, 1};
    for (const VectorInt3& cell : {VectorInt3{1, 1, 0}, VectorInt3{3, 1, 0}}) {
      TileInfo info;
      info.cell = cell;
      level->layout.push_back(info);
    }
    for (const auto& [corner, size] : items) {
      auto item = std::make_unique<HiddenItem>();
      item->CellCoord = corner;
      item->size = size;
      level->features.push_back(std::move(item));
    }
    FieldGenerationSettings settings;
    tiles = level->InstantiateTiles(TileTemplate{}, settings, level->fieldCellSize, -1, false, false);
    objective = level->GetGameObject().AddComponent<RevealItemController>();
    objective->Init();
    EventManager::Broadcast(EvFieldActivated{nullptr});
    return *level;
  }
  Level* level = nullptr;
  std::vector<Tile*> tiles;
  RevealItemController* objective = nullptr;
};

TEST_F(RevealItemTest, AnItemIsRevealedWhenTheChoreographyOverItEnds) {
  MakeLevel({{{1, 1, 0}, {2, 2, 1}}});  // under the first tile
  EXPECT_FALSE(level->fieldGrid->IsCellsFree({1, 1, 0}, {2, 2, 1}));
  Choreography(true);
  // This tile stands at x 3, beside the item, so the choreography that ends next finds the item's
  // cells still taken by the tile at x 1.
  level->UnregisterTile(*tiles[1]);
  Choreography(false);
  EXPECT_TRUE(requests.events.empty()) << "the item is still covered";
  Choreography(true);
  level->UnregisterTile(*tiles[0]);
  EXPECT_TRUE(requests.events.empty()) << "not when the pair is taken";
  Choreography(false);
  ASSERT_EQ(requests.size(), 1u) << "when its animation ends";
  EXPECT_TRUE(requests.back().goalReached);
}

TEST_F(RevealItemTest, AnItemReachingOutOfTheGridIsNeverClear) {
  // The item starts at x 9 in a grid 8 cells wide. Even with every tile gone its cells do not
  // count as free, so no completion is requested.
  MakeLevel({{{9, 1, 0}, {2, 2, 1}}});
  for (Tile* t : tiles) level->UnregisterTile(*t);
  Choreography(true);
  Choreography(false);
  EXPECT_TRUE(requests.events.empty());
}

TEST_F(RevealItemTest, WithoutItemsTheFirstChoreographyEndCompletes) {
  // With no items there is nothing left to uncover, yet the request still waits for a choreography
  // to end.
  MakeLevel({});
  Choreography(true);
  Choreography(false);
  EXPECT_EQ(requests.size(), 1u);
}

}  // namespace
}  // namespace tc
