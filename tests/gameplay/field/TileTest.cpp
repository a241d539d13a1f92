/*
 * Tests a single tile without drawing a field: which taps it publishes, how its state reaches the
 * animator and status events, what it shows for different kinds of option, and which cells count
 * as neighbours. Most tiles are plain local objects. Handlers on the event bus or on the tile
 * record what is raised, and the remaining checks read the tile's view directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldWorld.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldSettings.h"
#include "runtime/GlobalCache.h"

namespace tc {
namespace {

class TileTest : public testing::FieldWorld {};

// A side block does not hold back the ordinary click; it adds a second event, which gavel mode
// suppresses. A full cover or having left the field silences the tile altogether, gavel or not.
TEST_F(TileTest, TapsReachTheBusOnlyFromTilesThatCanReact) {
  struct Case {
    const char* name;
    bool onField, topBlocked, blocked, gavel;
    int clicks, blockedClicks;
  };
  const Case cases[] = {
      {"free tile", true, false, false, false, 1, 0},
      {"side-blocked tile", true, false, true, false, 1, 1},
      {"side-blocked tile in gavel mode", true, false, true, true, 1, 0},
      {"fully covered tile, even in gavel mode", true, true, true, true, 0, 0},
      {"fully covered tile", true, true, true, false, 0, 0},
      {"tile that left the field", false, false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    // The handlers of the previous case refer to counters that no longer exist, so they must be
    // gone before this case publishes anything.
    EventManager::CleanUp();
    int clicks = 0;
    int blockedClicks = 0;
    EventManager::Subscribe<EvTileClick>(this, this, [&](const EvTileClick&) { ++clicks; });
    EventManager::Subscribe<EvBlockedTileClick>(
        this, this, [&](const EvBlockedTileClick&) { ++blockedClicks; });
    // This event works as a question: the handler takes it by mutable reference and writes the
    // answer into it. Other modes are left unanswered.
    EventManager::Subscribe<SyncModeState>(this, this, [&](SyncModeState& r) {
      if (r.mode == Mode::GavelActive) r.enabled = c.gavel;
    });
    Tile tile;
    tile.IsOnField = c.onField;
    tile.SetBlocked(c.blocked);
    tile.SetTopBlocked(c.topBlocked);
    tile.OnPointerClick();
    EXPECT_EQ(clicks, c.clicks) << c.name;
    EXPECT_EQ(blockedClicks, c.blockedClicks) << c.name;
  }
  Tile leaving;
  leaving.IsOnField = true;
  // The tile is on the field and not blocked, so this flag alone must stop the click.
  leaving.ScheduledForRemoving = true;
  int clicks = 0;
  EventManager::Subscribe<EvTileClick>(this, this, [&](const EvTileClick&) { ++clicks; });
  leaving.OnPointerClick();
  EXPECT_EQ(clicks, 0) << "a tile already leaving is not alive";
}

TEST_F(TileTest, LooksAndTheirStatusEvents) {
  Tile tile;
  std::vector<std::string> events;
  tile.OnSelectedStatusChanged.Add(
      [&](bool v) { events.push_back(v ? "selected" : "unselected"); });
  tile.OnMatchedStatusChanged.Add([&](bool v) { events.push_back(v ? "matched" : "unmatched"); });
  tile.SetSelected(true);
  // Selecting again raises nothing, because that event reports changes. The matched event is
  // raised on every call, even when the value stays the same, hence two "unmatched" entries.
  tile.SetSelected(true);
  tile.SetMatched(false);
  tile.SetMatched(false);
  EXPECT_EQ(events, (std::vector<std::string>{"selected", "unmatched", "unmatched"}));
  EXPECT_TRUE(tile.view.animator.GetBool("Selected"));

  tile.SetTopBlocked(true);
  EXPECT_TRUE(tile.view.animator.GetBool("TopBlocked"));
  tile.SetMoving(true);
  EXPECT_FALSE(tile.view.animator.GetBool("TopBlocked")) << "off while the tile moves";
  // The cover is switched off and on during the move. The animator shows neither change, but the
  // tile remembers the last value and applies it on landing.
  tile.SetTopBlocked(false);
  tile.SetTopBlocked(true);
  EXPECT_FALSE(tile.view.animator.GetBool("TopBlocked"));
  tile.SetMoving(false);
  EXPECT_TRUE(tile.view.animator.GetBool("TopBlocked")) << "back when it lands";

  tile.Shake();
  tile.ShakeNeighbor();
  // Consuming clears the trigger, so a second attempt finds none.
  EXPECT_TRUE(tile.view.animator.ConsumeTrigger("Shake"));
  EXPECT_FALSE(tile.view.animator.ConsumeTrigger("Shake"));
  EXPECT_EQ(tile.view.animator.TriggerCount("ShakeNeighbor"), 1);
}

TEST_F(TileTest, SymbolsAndFaces) {
  TileSetDesc set;
  set.backgroundFace = "face";
  set.backgroundFaceGreen = "green";
  set.greyColor = {0.2f, 0.2f, 0.2f, 0.5f};
  Tile tile;
  auto pictures = std::make_shared<TileOption>(7, std::vector<Sprite>{"a", "b"}, u'\0', 1.f,
                                               TileSuitType::Seasons);
  tile.Init(pictures, &set);
  EXPECT_TRUE(tile.view.symbolSprite.enabled);
  // The option has two pictures and the tile shows one of them; which one is not fixed, so either
  // is accepted.
  EXPECT_TRUE(tile.view.symbolSprite.sprite == "a" || tile.view.symbolSprite.sprite == "b");
  EXPECT_EQ(tile.view.backgroundFace.sprite, "face");
  EXPECT_EQ(tile.view.greyMask.color, set.greyColor);
  EXPECT_EQ(tile.TypeId(), 7);

  auto letter =
      std::make_shared<TileOption>(TileOption::puzzleTileOptionStartIndex + 1,
                                   std::vector<Sprite>{}, u'\u00C9', 1.f, TileSuitType::Letter);
  // Set before the call below because the background face is chosen from the tile's suit during
  // it, although the option itself is a letter.
  tile.tileSuitType = TileSuitType::Puzzle;
  tile.Init(letter, &set);
  EXPECT_FALSE(tile.view.symbolSprite.enabled);
  EXPECT_TRUE(tile.view.letterOption.enabled);
  // The character U+00C9 becomes two bytes in UTF-8, C3 and 89.
  EXPECT_EQ(tile.view.letterOption.text, "\xC3\x89");
  EXPECT_EQ(tile.view.backgroundFace.sprite, "green") << "a puzzle tile shows the green face";
  EXPECT_TRUE(tile.IsLetter());
  EXPECT_EQ(ToString(tile), "Letter \xC3\x89");

  // Neither a picture nor a letter, so there is nothing to show, and that is logged.
  auto empty =
      std::make_shared<TileOption>(9, std::vector<Sprite>{}, u'\0', 1.f, TileSuitType::Dragons);
  tile.Init(empty, &set);
  EXPECT_TRUE(log.Contains("Unknown type of tile option"));

  // Declared ahead of the tile that points to it, so it is destroyed after that tile.
  TileSettings settings;
  settings.flowerTileOption = std::make_shared<TileOption>(TileOption::specialTileOptionStartIndex,
                                                           std::vector<Sprite>{"flower"}, u'\0',
                                                           1.f, TileSuitType::GrowingFlower);
  settings.specialTileDesc = {{TileType::Locked, "lock", {1.f, 2.f, 0.f}, "", {}, true}};
  Tile flower;
  flower.tileSettings = &settings;
  // The tile first gets an ordinary option with id 7. The special behaviour is then added and
  // initialised, in that order, and replaces the option with the flower from the settings.
  flower.Init(pictures, &set);
  flower.AddSpecialBehaviourComponent(TileType::Flower, false, 0);
  flower.InitSpecialBehaviour(&set);
  EXPECT_EQ(flower.TypeId(), TileOption::specialTileOptionStartIndex);
  EXPECT_EQ(flower.view.symbolSprite.sprite, "flower");

  // Toggling works on the view alone and finds its description by type, so a flower tile can be
  // given the locked look. Here that look uses the icon and the counter and leaves the overlay
  // sprite off.
  flower.ToggleSpecialView(TileType::Locked, true);
  EXPECT_TRUE(flower.view.overlayIcon.enabled);
  EXPECT_FALSE(flower.view.overlaySprite.enabled);
  EXPECT_TRUE(flower.view.textCounter.enabled);
  flower.ToggleSpecialView(TileType::Locked, false);
  EXPECT_FALSE(flower.view.overlayIcon.enabled);
  EXPECT_FALSE(flower.view.textCounter.enabled);
}

TEST_F(TileTest, NeighboursShareALayerAndLieWithinOneTile) {
  struct Case {
    VectorInt3 other;
    bool neighbour;
  };
  // Seen from (5, 5, 1), a distance of up to 2 on both axes counts: (7, 7) is a neighbour, while
  // (8, 5) and (7, 8) are 3 away on one axis. The same cell one layer up is not a neighbour, and
  // (4, 6) shows that the direction does not matter.
  const Case cases[] = {{{7, 7, 1}, true},
                        {{8, 5, 1}, false},
                        {{7, 8, 1}, false},
                        {{5, 5, 2}, false},
                        {{4, 6, 1}, true}};
  Tile tile;
  tile.CellCoord = {5, 5, 1};
  for (const Case& c : cases) {
    Tile other;
    other.CellCoord = c.other;
    EXPECT_EQ(tile.IsNeighborOf(other), c.neighbour) << ToString(c.other);
  }
}

}  // namespace
}  // namespace tc
