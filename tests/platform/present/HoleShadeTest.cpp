#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PresentWorld.h"
#include "platform/present/DrawList.h"
#include "platform/present/HoleShade.h"
#include "platform/present/Sprites.h"

namespace tc::platform::testing {
namespace {

class HoleShadeTest : public PresentWorld {
 protected:
  // A shade over the whole screen with holes laid out where the layout puts them: anywhere,
  // fractions of a pixel included.
  void Shade(const std::vector<std::pair<ScreenRect, HoleShape>>& holes) {
    GameObject* canvas = MakeCanvas("C", 0);
    GameObject* shade = MakeRect("Shade", canvas, {0.f, 0.f}, {540.f, 960.f});
    auto* hs = shade->AddComponent<HoleShade>();
    hs->color = {0.f, 0.f, 0.f, 0.7f};
    hs->holes = ObjectRef("Holes");
    GameObject* container = MakeRect("Holes", shade, {0.f, 0.f}, {540.f, 960.f});
    int n = 0;
    for (const auto& [r, shape] : holes) {
      GameObject* h = MakeRect("Hole" + std::to_string(n++), container, {r.x, r.y}, {r.w, r.h});
      h->AddComponent<ShadeHole>()->shape = shape;
    }
    Frames(1);
  }
  static bool Whole(float v) { return std::fabs(v - std::round(v)) < 1e-4f; }
};

// The shade is cut into quads along the holes' edges. Wherever the holes lie, the quads meet on
// whole pixels and cover everything outside the holes exactly once: no row or column between
// two quads stays unshaded, none is shaded twice.
TEST_F(HoleShadeTest, TheQuadsMeetOnWholePixelsAndCoverAllButTheHoles) {
  const std::vector<std::pair<ScreenRect, HoleShape>> holes = {
      {{84.4f, 283.6f, 84.3f, 84.3f}, HoleShape::Round},
      {{300.25f, 600.5f, 120.5f, 60.75f}, HoleShape::Rect}};
  Shade(holes);
  const SpriteId round = SpriteAtlas::Find("circle/hole");
  double plain = 0.0;
  for (const DrawItem& item : renderer.Last().items) {
    // The round hole's corners: its cut-out, clipped to the cell it lies in.
    if (item.sprite == round) continue;
    ASSERT_EQ(item.sprite, SpriteAtlas::kWhite);
    for (float v : {item.rect.x, item.rect.y, item.rect.x + item.rect.w, item.rect.y + item.rect.h}) {
      EXPECT_TRUE(Whole(v)) << v;
    }
    plain += static_cast<double>(item.rect.w) * item.rect.h;
  }
  // The holes on whole pixels too: the round one's square is drawn by its cut-out.
  double cut = 0.0;
  for (const auto& [r, shape] : holes) {
    const PixelRect p = ScreenToPixels(r);
    const double w = std::round(p.x + p.w) - std::round(p.x);
    const double h = std::round(p.y + p.h) - std::round(p.y);
    cut += w * h;
  }
  EXPECT_DOUBLE_EQ(plain + cut, 540.0 * 960.0);
}

}  // namespace
}  // namespace tc::platform::testing
