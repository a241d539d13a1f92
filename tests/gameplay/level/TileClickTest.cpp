#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldWorld.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/level/TileClickHandler.h"

namespace tc {
namespace {

using testing::Recorder;

// Two rows of tiles. Row one, left to right: a, b, c, h, e, with b, c and h held from both
// sides and d lying on b. Row two: f and g, in the columns of a and c.
//
//   layer 0       layer 1
//   abbcchhee     ..dd
//   abbcchhee     ..dd
//   f...g
//   f...g
class TileClickTest : public testing::LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    level = platform::GameObject::Create("Level")->AddComponent<Level>();
    level->fieldCellSize = {12, 6, 2};
    const std::map<std::string, VectorInt3> cells = {
        {"a", {1, 1, 0}}, {"b", {3, 1, 0}}, {"c", {5, 1, 0}}, {"e", {9, 1, 0}},
        {"d", {3, 1, 1}}, {"f", {1, 3, 0}}, {"g", {5, 3, 0}}, {"h", {7, 1, 0}}};
    for (const auto& [name, cell] : cells) {
      TileInfo info;
      info.cell = cell;
      level->layout.push_back(info);
    }
    FieldGenerationSettings settings;
    const auto made =
        level->InstantiateTiles(TileTemplate{}, settings, level->fieldCellSize, -1, false, false);
    level->UpdateBlockingState(made);
    for (const auto& [name, cell] : cells) {
      for (Tile* t : made) {
        if (t->CellCoord == cell) tiles[name] = t;
      }
    }
    // Faces: b and d have one each; every other tile shows the same face.
    for (const auto& [name, tile] : tiles) {
      const int32_t face = (name == "b" || name == "d") ? 10 + name[0] : 1;
      tile->tileOption = std::make_shared<TileOption>();
      std::const_pointer_cast<TileOption>(tile->tileOption)->typeId = face;
      tile->tileType = TileType::Basic;
    }
    field = AddComponent<Field>("Field");
    field->level = level;
    handler = AddComponent<TileClickHandler>("Handler");
    handler->SubscribeToEvents(*field);
  }
  void TearDown() override {
    handler->UnsubscribeFromEvents();
    field->level = nullptr;
    LevelWorld::TearDown();
  }

  Tile& T(const std::string& name) { return *tiles.at(name); }
  static void Click(Tile& tile) { EventManager::Broadcast(EvTileClick{&tile}); }
  static int Shakes(const Tile& tile) { return tile.view.animator.TriggerCount("Shake"); }
  static int NeighbourShakes(const Tile& tile) {
    return tile.view.animator.TriggerCount("ShakeNeighbor");
  }

  Level* level = nullptr;
  Field* field = nullptr;
  TileClickHandler* handler = nullptr;
  std::map<std::string, Tile*> tiles;
  Recorder<EvMatchTiles> matches;
};

TEST_F(TileClickTest, TheFieldIsAsDrawn) {
  EXPECT_FALSE(T("a").Blocked());
  EXPECT_TRUE(T("b").Blocked());
  EXPECT_TRUE(T("b").TopBlocked());
  EXPECT_TRUE(T("c").Blocked()) << "held by b and h";
  EXPECT_FALSE(T("e").Blocked());
  EXPECT_FALSE(T("d").Blocked());
  EXPECT_FALSE(T("f").Blocked());
}

TEST_F(TileClickTest, SelectionFollowsTheTaps) {
  struct Case {
    std::vector<std::string> taps;
    std::string selected;  // empty: none
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  const Case cases[] = {
      {{"a"}, "a", {}},
      {{"a", "a"}, "", {}},                 // the second tap deselects
      {{"a", "d"}, "d", {}},                // another face moves the selection
      {{"a", "g"}, "", {{"a", "g"}}},       // one face: a pair, smaller column first
      {{"g", "a"}, "", {{"a", "g"}}},
      {{"a", "f"}, "", {{"a", "f"}}},       // one column: the first selected comes first
      {{"f", "a"}, "", {{"f", "a"}}},
      {{"a", "b"}, "a", {}},                // a blocked tap keeps the selection
      {{"a", "h"}, "a", {}},                // so does a blocked tile of the same face
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& t : c.taps) trace += t + " ";
    SCOPED_TRACE(trace);
    handler->ResetActiveTile();
    matches.events.clear();
    for (const auto& t : c.taps) Click(T(t));
    EXPECT_EQ(handler->ActiveTile(), c.selected.empty() ? nullptr : &T(c.selected));
    for (const auto& [name, tile] : tiles) {
      if (name != c.selected && c.pairs.empty()) {
        EXPECT_FALSE(tile->Selected()) << name;
      }
    }
    ASSERT_EQ(matches.size(), c.pairs.size());
    for (size_t i = 0; i < c.pairs.size(); ++i) {
      EXPECT_EQ(matches.events[i].tiles.Item1(), &T(c.pairs[i].first));
      EXPECT_EQ(matches.events[i].tiles.Item2(), &T(c.pairs[i].second));
    }
    for (auto& [name, tile] : tiles) tile->SetSelected(false);
  }
}

TEST_F(TileClickTest, TilesThatCannotBeTakenShakeWithWhatHoldsThem) {
  // b is held on both sides and lies under d: it shakes with a, c and d.
  Click(T("b"));
  EXPECT_EQ(Shakes(T("b")), 1);
  EXPECT_EQ(NeighbourShakes(T("a")), 1);
  EXPECT_EQ(NeighbourShakes(T("c")), 1);
  EXPECT_EQ(NeighbourShakes(T("d")), 1);
  EXPECT_EQ(NeighbourShakes(T("e")), 0);

  // c is held on both sides too, but nothing lies on it.
  Click(T("c"));
  EXPECT_EQ(Shakes(T("c")), 1);
  EXPECT_EQ(NeighbourShakes(T("h")), 1);

  // A locked tile shakes its ring on the layer, then what lies on it.
  Tile& locked = T("g");
  locked.tileType = TileType::Locked;
  locked.Locked = true;
  Click(locked);
  EXPECT_EQ(Shakes(locked), 1);
  EXPECT_EQ(handler->ActiveTile(), nullptr);
  EXPECT_EQ(NeighbourShakes(T("c")), 2) << "c sits right above g";
  EXPECT_EQ(NeighbourShakes(T("b")), 2) << "b and h are on g's ring too";
  EXPECT_EQ(NeighbourShakes(T("h")), 2);
  EXPECT_EQ(NeighbourShakes(T("f")), 0) << "f is two tiles away";

  // Unlocked again and free, a locked-kind tile is a tile like any other.
  locked.Locked = false;
  Click(locked);
  EXPECT_EQ(handler->ActiveTile(), &locked);
  EXPECT_EQ(Shakes(locked), 1);
}

TEST_F(TileClickTest, ABlockedTileHeldOnOneSideShakesOnlyWithWhatLiesOnIt) {
  // With h gone, c is held by b alone and a tap on it is a plain free tap.
  level->UnregisterTile(T("h"));
  ASSERT_FALSE(T("c").Blocked());
  level->RegisterTile(T("h"), false);
  // b: remove a so that b is held on its right only; it still lies under d.
  level->UnregisterTile(T("a"));
  ASSERT_TRUE(T("b").Blocked());
  Click(T("b"));
  EXPECT_EQ(Shakes(T("b")), 1);
  EXPECT_EQ(NeighbourShakes(T("c")), 0) << "only one side holds it: no side shakes";
  EXPECT_EQ(NeighbourShakes(T("d")), 1);
}

TEST_F(TileClickTest, TapsAreDroppedWhileInputIsLockedOrTheGavelIsRaised) {
  Click(T("a"));
  ASSERT_EQ(handler->ActiveTile(), &T("a"));
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, true});
  Click(T("g"));
  Click(T("b"));
  EXPECT_TRUE(matches.events.empty());
  EXPECT_EQ(Shakes(T("b")), 0);
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});

  EventManager::Broadcast(EvToggleMode{Mode::GavelActive, true});
  EXPECT_EQ(handler->ActiveTile(), nullptr) << "raising the gavel drops the selection";
  EXPECT_FALSE(T("a").Selected());
  Click(T("a"));
  EXPECT_EQ(handler->ActiveTile(), nullptr);
  EventManager::Broadcast(EvToggleMode{Mode::GavelActive, false});

  T("a").SetIsEffectScheduled(true);
  Click(T("a"));
  EXPECT_EQ(handler->ActiveTile(), nullptr) << "a tile with an effect coming ignores taps";
}

// A hidden tile that must turn face up first: the pair waits for it, and pairs tapped
// meanwhile wait behind it in tap order.
class TilePreparationTest : public TileClickTest {
 protected:
  void SetUp() override {
    TileClickTest::SetUp();
    EventManager::Subscribe<SyncPrepareTileToRemove>(this, this, [this](SyncPrepareTileToRemove& r) {
      if (r.tile == face_down) r.needWaitEffect = true;
    });
  }
  Tile* face_down = nullptr;
};

TEST_F(TilePreparationTest, APairWaitsForItsFaceDownTile) {
  face_down = &T("a");
  Click(T("a"));
  Click(T("g"));
  Click(T("f"));
  Click(T("e"));
  EXPECT_TRUE(matches.events.empty());
  EventManager::Broadcast(EvTileReadyToRemove{&T("e")});
  EXPECT_TRUE(matches.events.empty()) << "another tile's flip is not this one";
  EventManager::Broadcast(EvTileReadyToRemove{&T("a")});
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches.events[0].tiles.Item1(), &T("a"));
  EXPECT_EQ(matches.events[1].tiles.Item1(), &T("f")) << "the second pair followed at once";
}

TEST_F(TilePreparationTest, ATileDestroyedWhileFlippingDoesNotHoldUpLaterPairs) {
  face_down = &T("a");
  Click(T("a"));
  Click(T("g"));
  Click(T("f"));
  Click(T("e"));
  // Something else takes a meanwhile: off the grid, and its object goes.
  level->UnregisterTile(T("a"));
  T("a").DestroyObject();
  ASSERT_EQ(matches.size(), 1u) << "the broken pair is dropped, the next one goes on";
  EXPECT_EQ(matches.events[0].tiles.Item1(), &T("f"));
  EXPECT_EQ(matches.events[0].tiles.Item2(), &T("e"));
}

TEST_F(TilePreparationTest, LeavingTheFieldDropsTheWaitingPairs) {
  face_down = &T("a");
  Click(T("a"));
  Click(T("g"));
  handler->UnsubscribeFromEvents();
  EventManager::Broadcast(EvTileReadyToRemove{&T("a")});
  EXPECT_TRUE(matches.events.empty());
  handler->SubscribeToEvents(*field);
  face_down = nullptr;
  Click(T("f"));
  Click(T("e"));
  ASSERT_EQ(matches.size(), 1u) << "a new field's pairs are not stuck behind the old one";
}

}  // namespace
}  // namespace tc
