/*
 * Checks what tiles look like by examining the output of drawing. The first group plays a small
 * level, builds a draw list and looks up a tile's sprites by projecting its centre to the screen;
 * a higher index means painted later, hence on top. The second part renders a whole level
 * offscreen and counts pixels by colour. Tile state has to be changed before the frame that is
 * examined.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlayWorld.h"
#include "gameplay/field/FieldScaler.h"
#include "gameplay/field/TileRenderer.h"
#include "platform/engine/Camera.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/SdlRenderer.h"
#include "platform/present/Sprites.h"

namespace tc {
namespace {

using platform::DrawItem;
using platform::DrawList;
using platform::SpriteAtlas;

// Serves both as the layout that is played and as the expected number of tiles.
const std::vector<VectorInt3>& kCells = testing::RowWithTwoOnTop();

class TileRendererTest : public testing::PlayWorld {
 protected:
  void SetUp() override {
    PlayWorld::SetUp();
    // Set before the level is played, so the tiles stand in their final places without any clock
    // being advanced.
    Skip(true);
    MakeField(true);
    auto* camera = platform::GameObject::Create("Camera");
    camera->GetTransform().SetLocalPosition({2.f, -1.f, -10.f});
    // The size is half the visible height: 960 pixels over 8 units gives 120 pixels a unit.
    camera->AddComponent<platform::Camera>()->orthographicSize = 4.f;
    Play(MakeLevel(testing::kRowWithTwoOnTopSize, kCells));
  }
  const DrawList& Draw() {
    // The frame runs first so that changes made to the tiles reach their renderers. Indices found
    // in the list hold only until the next draw.
    engine->Frame(0.016f);
    platform::BuildDrawList(540, 960, list);
    return list;
  }
  // The first item with that sprite centred on the tile; -1 when there is none.
  int IndexOf(platform::SpriteId sprite, const Tile& t) const {
    const auto* camera = platform::Camera::Main();
    // The view needs a sink that can be written to, but only its point conversion is used here.
    // The cast is needed because this method is const while the list itself is not.
    platform::DrawSink sink(const_cast<DrawList&>(list));
    // The size must match the one given to the draw list, or the projected centres would miss the
    // rectangles.
    const platform::WorldView view{sink, camera->GetTransform().Position(),
                                   platform::PixelsPerUnit(*camera), 540.f, 960.f};
    const platform::Vector2 p = view.Point(t.Bounds(true).center);
    for (size_t i = 0; i < list.items.size(); ++i) {
      const auto& r = list.items[i].rect;
      // Tiles share the face sprite, so the position tells them apart. The centres may differ by
      // less than a pixel on each axis.
      if (list.items[i].sprite == sprite && std::abs(r.x + r.w / 2 - p.x) < 1.f &&
          std::abs(r.y + r.h / 2 - p.y) < 1.f)
        return static_cast<int>(i);
    }
    return -1;
  }
  int FaceOf(const Tile& t) const { return IndexOf(SpriteAtlas::Find("tile/face"), t); }
  // The sprite comes from the tile's own view, since symbols differ from tile to tile.
  int SymbolOf(const Tile& t) const {
    return IndexOf(SpriteAtlas::Find(t.view.symbolSprite.sprite), t);
  }

  DrawList list;
};

TEST_F(TileRendererTest, EveryTileShowsItsFaceAndSymbolAndTheUpperTileCoversTheLower) {
  Draw();
  for (const Tile* t : field->tiles) {
    SCOPED_TRACE(ToString(t->CellCoord));
    // Checked as well as the order: a missing face gives -1, and any symbol drawn would pass the
    // comparison below.
    EXPECT_GE(FaceOf(*t), 0);
    EXPECT_GT(SymbolOf(*t), FaceOf(*t)) << "the symbol on the face";
  }
  // The first two share a cell position and differ by one layer; the third lies two cells to the
  // right on the lower layer.
  const Tile& under = *At(*field, {3, 1, 0});
  const Tile& top = *At(*field, {3, 1, 1});
  const Tile& right = *At(*field, {5, 1, 0});
  ASSERT_EQ(field->tiles.size(), kCells.size());
  EXPECT_GT(FaceOf(top), FaceOf(under));
  EXPECT_GT(FaceOf(right), FaceOf(under)) << "the tile on the right covers its neighbour's edge";
  EXPECT_LT(list.items[FaceOf(under)].color.r, list.items[FaceOf(top)].color.r)
      << "the lower layer is shaded";
}

TEST_F(TileRendererTest, SelectedTilesGlowAndBlockedTilesAreDimmed) {
  Tile* free = At(*field, {1, 1, 0});
  Tile* blocked = At(*field, {5, 1, 0});
  ASSERT_TRUE(free && blocked && blocked->Blocked() && !free->Blocked());
  free->SetSelected(true);
  Draw();
  const auto glow = SpriteAtlas::Find("tile/glow");
  int glows = 0;
  // Each comparison adds 1 when it holds. A total of exactly one shows that no unselected tile
  // glows.
  for (const DrawItem& item : list.items) glows += item.sprite == glow;
  EXPECT_EQ(glows, 1);
  const DrawItem& selectedFace = list.items[FaceOf(*free)];
  // An untinted face would have equal channels, so less blue than red shows the tint.
  EXPECT_LT(selectedFace.color.b, selectedFace.color.r) << "a warm face";
  const auto* renderer = blocked->GetComponent<TileRenderer>();
  int shades = 0;
  // Shades are recognised by colour, not by sprite. Comparing with the number of blocked tiles
  // catches both a missing and a surplus shade.
  for (const DrawItem& item : list.items) shades += item.color == renderer->blockedShade;
  int blockedTiles = 0;
  for (const Tile* t : field->tiles) blockedTiles += t->Blocked();
  EXPECT_EQ(shades, blockedTiles);
}

TEST_F(TileRendererTest, HighlightedBlockedTilesCarryTheirMark) {
  Tile* blocked = At(*field, {5, 1, 0});
  ASSERT_TRUE(blocked && blocked->Blocked());
  blocked->SetHighlightBlocked(true);
  Draw();
  const auto* renderer = blocked->GetComponent<TileRenderer>();
  int marks = 0;
  for (const DrawItem& item : list.items) marks += item.color == renderer->highlightBlockedShade;
  // An exact count, so the test also fails if a tile that was not highlighted gets the mark.
  EXPECT_EQ(marks, 1);
}

TEST_F(TileRendererTest, AFlyingTileIsDrawnAboveTheFieldAndALeavingOneNotAtAll) {
  Tile* flying = At(*field, {1, 1, 0});
  Tile* leaving = At(*field, {7, 1, 0});
  flying->MoveToLayer("OverHUD");
  leaving->SetMatched(true);
  Draw();
  EXPECT_EQ(FaceOf(*leaving), -1);
  for (const Tile* t : field->tiles) {
    // The leaving tile is left out because its index of -1 would pass without proving anything.
    if (t != flying && t != leaving) {
      EXPECT_LT(FaceOf(*t), FaceOf(*flying));
    }
  }
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

using platform::DrawList;

// The largest shipped level fitted to the portrait screen by the field scaler and drawn
// without a display.
class FieldPictureTest : public testing::PlayWorld {};

TEST_F(FieldPictureTest, TheFittedFieldFillsTheMiddleOfThePortraitScreenWithTiles) {
  Skip(true);
  MakeField(true);
  auto* camera = platform::GameObject::Create("Camera");
  camera->GetTransform().SetLocalPosition({0.f, 0.f, -10.f});
  auto* lens = camera->AddComponent<platform::Camera>();
  lens->orthographicSize = 9.f;
  lens->backgroundColor = {0.1f, 0.1f, 0.12f, 1.f};
  auto* scaler = platform::GameObject::Create("Scaler")->AddComponent<FieldScaler>();
  Play(LoadLevel("12_citadel.json"));
  Advance(10);
  // One tile is selected to give the gold count something to find; the frame after it brings the
  // change into the picture.
  field->GetAvailableTiles().front()->SetSelected(true);
  engine->Frame(0.016f);

  auto sdl = platform::SdlRenderer::Offscreen(540, 960);
  ASSERT_NE(sdl, nullptr);
  DrawList list;
  platform::BuildDrawList(540, 960, list);
  sdl->Render(list);
  std::vector<uint8_t> rgba;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(sdl->ReadPixels(rgba, width, height));
  // The pixel lookup below uses a fixed row length of 540, so another width would make it read the
  // wrong pixels.
  ASSERT_EQ(width, 540);
  // Counts matches in a rectangle whose right and bottom edges are excluded. The match sees red,
  // green and blue; alpha is ignored.
  const auto count = [&](int x0, int y0, int x1, int y1, auto&& match) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        // Four bytes a pixel, row by row: pixel (20, 100) starts at (100 * 540 + 20) * 4 = 216080.
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * 540 + static_cast<size_t>(x)) * 4];
        n += match(p[0], p[1], p[2]) ? 1 : 0;
      }
    }
    return n;
  };
  const auto ivory = [](int r, int g, int b) { return r > 215 && g > 205 && b > 175 && r >= b; };
  const auto ink = [](int r, int g, int b) { return r < 90 && g < 90 && b < 110; };
  // The camera's background of 0.1, 0.1, 0.12 comes to about 26, 26, 31 in bytes, below these
  // limits.
  const auto backdrop = [](int r, int g, int b) { return r < 40 && g < 40 && b < 45; };
  // Gold needs blue below 120 and ivory blue above 175, so no pixel counts as both.
  const auto gold = [](int r, int g, int b) { return r > 200 && g > 150 && b < 120; };

  // The view port: world y from -7.4 to 4.8, 53.3 pixels a unit around the middle.
  const int top = 480 - static_cast<int>(4.8f * 960.f / 18.f);
  // Screen y grows downwards, so the lower world edge is added: 480 + 394 = 874, while the upper
  // edge is 480 - 256 = 224.
  const int bottom = 480 + static_cast<int>(7.4f * 960.f / 18.f);
  // From here on the name means an area in pixels, no longer the fixture's field: 650 rows of 500
  // columns, 325000 in all. The limits below are shares of it, 54166 for faces and 6500 for
  // symbols.
  const int field = (bottom - top) * 500;
  EXPECT_GT(count(20, top, 520, bottom, ivory), field / 6) << "tile faces";
  EXPECT_GT(count(20, top, 520, bottom, ink), field / 50) << "their symbols";
  EXPECT_GT(count(20, top, 520, bottom, gold), 300) << "the selected tile";
  EXPECT_EQ(count(0, 0, 540, 60, ivory), 0) << "nothing above the field";
  EXPECT_GT(count(0, 0, 540, 60, backdrop), 540 * 60 * 9 / 10);
  EXPECT_NEAR(scaler->GetLevelBounds().center.y, scaler->viewPort.center.y, 1e-3f);
}

}  // namespace
}  // namespace tc
