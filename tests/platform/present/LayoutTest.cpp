#include <gtest/gtest.h>

#include "PresentWorld.h"
#include "platform/present/Fonts.h"
#include "platform/present/Renderers.h"
#include "platform/present/Widgets.h"

namespace tc::platform::testing {
namespace {

class LayoutTest : public PresentWorld {
 protected:
  LayoutTest() : canvas(MakeCanvas("Canvas", 0)) {}

  static ScreenRect Placed(GameObject* o) {
    CanvasLayout::Update();
    return o->GetComponent<RectTransform>()->WorldRect();
  }

  GameObject* canvas;
};

void ExpectRect(const ScreenRect& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.w, w);
  EXPECT_FLOAT_EQ(r.h, h);
}

TEST_F(LayoutTest, AnchorsPivotAndOffsetsPlaceARectangle) {
  struct Case {
    Vector2 anchorMin, anchorMax, pivot, position, size;
    ScreenRect expected;
  };
  const Case cases[] = {
      // Centred, 100 × 50.
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {220, 455, 100, 50}},
      // Top right corner, pivot at its own top right, 10 in from both edges.
      {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {430, 900, 100, 50}},
      // Stretched across the width, 20 short on each side, 80 high at the bottom.
      {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-40, 80}, {20, 0, 500, 80}},
  };
  for (const Case& c : cases) {
    GameObject* o = GameObject::Create("R", &canvas->GetTransform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.position;
    rt->sizeDelta = c.size;
    ExpectRect(Placed(o), c.expected.x, c.expected.y, c.expected.w, c.expected.h);
  }
}

TEST_F(LayoutTest, TheTransformScalesAboutThePivotAndCarriesTheChildren) {
  GameObject* panel = MakeRect("Panel", canvas, {100.f, 100.f}, {200.f, 100.f});
  panel->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
  panel->GetComponent<RectTransform>()->anchoredPosition = {200.f, 150.f};  // centre
  GameObject* child = MakeRect("Child", panel, {0.f, 0.f}, {50.f, 50.f});
  panel->GetTransform().SetLocalScale({0.5f, 0.5f, 1.f});
  ExpectRect(Placed(panel), 150.f, 125.f, 100.f, 50.f);
  ExpectRect(Placed(child), 150.f, 125.f, 25.f, 25.f);
  // localPosition moves it on top of its layout.
  panel->GetTransform().SetLocalPosition({10.f, 0.f, 0.f});
  ExpectRect(Placed(panel), 160.f, 125.f, 100.f, 50.f);
}

TEST_F(LayoutTest, ACanvasScalesItsReferenceResolutionToTheScreen) {
  canvas->GetComponent<Canvas>()->referenceResolution = {1080.f, 1920.f};
  GameObject* o = MakeRect("R", canvas, {1080.f - 200.f, 0.f}, {200.f, 200.f});
  ExpectRect(Placed(o), 440.f, 0.f, 100.f, 100.f);
}

TEST_F(LayoutTest, LayoutGroupsArrangeTheActiveChildren) {
  GameObject* column = MakeRect("Column", canvas, {0.f, 0.f}, {200.f, 300.f});
  auto* v = column->AddComponent<VerticalLayoutGroup>();
  v->padding = {10.f, 10.f, 20.f, 0.f};
  v->spacing = 5.f;
  v->childAlignment = TextAnchor::UpperCenter;
  GameObject* a = MakeRect("A", column, {0, 0}, {100.f, 40.f});
  GameObject* hidden = MakeRect("Hidden", column, {0, 0}, {100.f, 40.f});
  GameObject* b = MakeRect("B", column, {0, 0}, {60.f, 30.f});
  hidden->SetActive(false);
  ExpectRect(Placed(a), 50.f, 240.f, 100.f, 40.f);  // 20 below the top, centred
  ExpectRect(Placed(b), 70.f, 205.f, 60.f, 30.f);   // 5 below a

  // A fitter sizes the column to what its children need.
  column->AddComponent<ContentSizeFitter>();
  EXPECT_FLOAT_EQ(Placed(column).h, 20.f + 40.f + 5.f + 30.f);

  GameObject* grid = MakeRect("Grid", canvas, {0.f, 500.f}, {250.f, 400.f});
  auto* g = grid->AddComponent<GridLayoutGroup>();
  g->cellSize = {100.f, 50.f};
  g->spacing = {10.f, 10.f};
  std::vector<GameObject*> cells;
  for (int i = 0; i < 5; ++i) cells.push_back(MakeRect("Cell", grid, {0, 0}, {1, 1}));
  // Two columns fit in 250: the third cell starts the second row.
  ExpectRect(Placed(cells[0]), 0.f, 850.f, 100.f, 50.f);
  ExpectRect(Placed(cells[1]), 110.f, 850.f, 100.f, 50.f);
  ExpectRect(Placed(cells[2]), 0.f, 790.f, 100.f, 50.f);
}

TEST_F(LayoutTest, TextWrapsAtItsWidthAndAligns) {
  FontLibrary& fonts = FontLibrary::Instance();
  ASSERT_TRUE(fonts.Available(FontFace::Sans)) << "DejaVu Sans (fonts-dejavu-core) is needed";
  TextStyle style;
  style.px = 20;
  style.anchor = TextAnchor::UpperCenter;
  TextLayout one;
  fonts.Layout(U"tile tile", style, 1000.f, 0.f, one);
  TextLayout two;
  fonts.Layout(U"tile tile", style, one.width - 1.f, 0.f, two);
  EXPECT_NEAR(two.height, one.height + fonts.LineHeight(FontFace::Sans, 20), 0.5f);
  EXPECT_LT(two.width, one.width);
  // Centred lines: as much room left of the first glyph as right of the last.
  const float left = two.glyphs.front().rect.x;
  const PixelRect& last = two.glyphs[3].rect;
  EXPECT_NEAR(left, (one.width - 1.f) - (last.x + last.w), 4.f);
  // A tile glyph missing from DejaVu comes from Symbola.
  EXPECT_EQ(fonts.FaceFor(FontFace::Sans, 0x1F007), FontFace::Symbols);
}

TEST_F(LayoutTest, TheGameAreaIsLetterboxedInAWideOutput) {
  renderer.Resize(1920, 1080);
  MakeCamera();
  GameObject* o = GameObject::Create("Sprite");
  o->AddComponent<SpriteRenderer>();
  MakeRect("Corner", canvas, {0.f, 0.f}, {54.f, 96.f})->AddComponent<Image>();
  Frames(1);
  const DrawList& list = renderer.Last();
  EXPECT_EQ(list.viewport, (PixelRect{656.f, 0.f, 608.f, 1080.f}));
  EXPECT_EQ(Screen::width, 608);
  // The canvas image sits in the game area's bottom left, scaled with it.
  const PixelRect& corner = list.items.back().rect;
  EXPECT_NEAR(corner.x, 656.f, 0.01f);
  EXPECT_NEAR(corner.w, 54.f * 1080.f / 960.f, 0.01f);
  EXPECT_NEAR(corner.y + corner.h, 1080.f, 0.01f);
}

}  // namespace
}  // namespace tc::platform::testing
