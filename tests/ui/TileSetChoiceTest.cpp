/*
 * Plays a level twice with the same tile set chosen, once while the set is incomplete and once
 * when it is complete, and checks what the tiles are drawn with. The choice goes in as an event,
 * with a PrivateGameStateController alive, and comes out on the tiles of the field that the next
 * level builds. Piece counts and the bundle description are answered by the fixture over the event
 * bus.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/PlayWorld.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/PrivateGameStateController.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/TileSetShopEvents.h"
#include "platform/sdk/ScriptedNimbrel.h"

namespace tc {
namespace {

// The set chosen in the shop is the one the saved record hands the next level, once complete.
class TileSetChoiceTest : public testing::PlayWorld {
 protected:
  void SetUp() override {
    PlayWorld::SetUp();
    // A type that was never set reads as 0 pieces, because operator[] adds a zero entry.
    EventManager::Subscribe<SyncConsumable>(this, this, [this](SyncConsumable& r) { r.count = held[r.type]; });
    EventManager::Subscribe<SyncBundleDesc>(this, this, [](SyncBundleDesc& r) {
      // Only the coin offer of TileSet02 gets a description, with 36 pieces to the full set: 20
      // held is incomplete, 36 is complete.
      if (r.bundleName == "TileSet02" && r.shopType == 0 && r.priceType == ConsumableType::Coins) {
        r.desc = BundleDesc{1, 500, 36};
      }
    });
  }

  std::map<ConsumableType, int32_t> held;
  platform::ScriptedNimbrel native;
  platform::ScopedNative scoped{native};
};

TEST_F(TileSetChoiceTest, TheNextLevelDrawsWithTheSelectedCompleteSet) {
  Skip(true);
  PrivateGameStateController record("");
  MakeField();
  struct Case {
    int32_t piecesHeld;
    ConsumableType drawnWith;
    const char* face;
  };
  // An incomplete set falls back to the first one.
  for (const Case c : {Case{20, ConsumableType::TileSet01, "tile/face"},
                       Case{36, ConsumableType::TileSet02, "face/parchment"}}) {
    held[ConsumableType::TileSet02] = c.piecesHeld;
    // What the shop's select button sends.
    EventManager::Broadcast(EvSetTileSetType{ConsumableType::TileSet01, ConsumableType::TileSet02});
    Level& level = MakeLevel(testing::kRowWithTwoOnTopSize, testing::RowWithTwoOnTop());
    Play(level);
    ASSERT_FALSE(field->tiles.empty());
    const TileSetDesc* set = content.fieldSettings->GetTileSet(c.drawnWith);
    ASSERT_NE(set, nullptr);
    for (const Tile* t : field->tiles) {
      ASSERT_NE(t->tileSet, nullptr);
      EXPECT_EQ(t->tileSet->type, c.drawnWith) << c.piecesHeld;
      EXPECT_EQ(t->view.backgroundFace.sprite, c.face) << c.piecesHeld;
      // A set can offer several sprites per suit, so the symbol passes if it equals any one of
      // them.
      bool fromTheSet = false;
      for (const auto& suit : set->tileSuits) {
        for (const auto& option : suit.tileOptions) {
          for (const auto& sprite : option.sprites) fromTheSet |= sprite == t->view.symbolSprite.sprite;
        }
      }
      EXPECT_TRUE(fromTheSet) << t->view.symbolSprite.sprite;
    }
    // The level is ended and the field deactivated before the next case makes its own level.
    EventManager::Broadcast(testing::EvTestLevelEnded{false});
    EventManager::Broadcast(EvDeactivateField{});
  }
}

}  // namespace
}  // namespace tc
