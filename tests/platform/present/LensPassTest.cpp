#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Pixels.h"
#include "platform/present/DrawList.h"
#include "platform/present/LensPass.h"
#include "platform/present/SdlRenderer.h"
#include "platform/present/Sprites.h"

namespace tc::platform::testing {
namespace {

constexpr int kSize = 200;

// Red holds the column, green the row: where a pixel was read from shows in its colour.
std::vector<uint8_t> Ramp() {
  std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 0;
      p[3] = 255;
    }
  }
  return rgba;
}

// Runs every region of a pass over the whole ramp.
Pixels Through(const ImagePass& pass) {
  const std::vector<uint8_t> whole = Ramp();
  std::vector<uint8_t> out = whole;
  for (const LensRect& r : LensRegions(pass, kSize, kSize)) {
    std::vector<uint8_t> region(static_cast<size_t>(r.w) * static_cast<size_t>(r.h) * 4);
    for (int y = 0; y < r.h; ++y) {
      std::copy_n(&out[(static_cast<size_t>(r.y + y) * kSize + static_cast<size_t>(r.x)) * 4],
                  static_cast<size_t>(r.w) * 4, &region[static_cast<size_t>(y) * static_cast<size_t>(r.w) * 4]);
    }
    ApplyLensPass(pass, r, kSize, kSize, region);
    for (int y = 0; y < r.h; ++y) {
      std::copy_n(&region[static_cast<size_t>(y) * static_cast<size_t>(r.w) * 4], static_cast<size_t>(r.w) * 4,
                  &out[(static_cast<size_t>(r.y + y) * kSize + static_cast<size_t>(r.x)) * 4]);
    }
  }
  return Pixels(std::move(out), kSize, kSize);
}

ImagePass Volume(float u, float v, float radius, float distortion, float form) {
  ImagePass p;
  p.material.shader = Material::kGlassVolume;
  p.material.SetVector("_Center", {u, v, 0.f, 0.f});
  p.material.SetFloat("_Radius", radius);
  p.material.SetFloat("_Distortion", distortion);
  p.material.SetFloat("_Form", form);
  return p;
}

ImagePass Glasses(int pass, int glass, float amount) {
  ImagePass p;
  p.material.shader = Material::kMagnifierGlass;
  p.pass = pass;
  for (int n = 1; n <= kMagnifierGlasses; ++n) {
    const std::string k = std::to_string(n);
    // Glass n sits on row n × 20; each 40 pixels across.
    const Material::Vec4 radial{0.5f, 1.f - static_cast<float>(n) * 20.f / kSize, 0.2f, 0.2f};
    p.material.SetFloat("_SimpleAmount" + k, amount);
    p.material.SetVector("_SimpleCenterRadial" + k, radial);
    p.material.SetFloat("_ComplicatedAmount" + k, amount);
    p.material.SetVector("_ComplicatedCenterRadial" + k, radial);
    p.material.SetFloat("_ComplicatedRadiusInner" + k, 0.3f);
    p.material.SetFloat("_ComplicatedRadiusOuter" + k, 0.6f);
  }
  p.material.SetFloat("_Glass", static_cast<float>(glass));
  return p;
}

TEST(LensPassTest, TheGlassVolumeMagnifiesInsideItsCircleOnly) {
  // Radius 4 × a tenth of 200 = 80 pixels around (100, 100); twice as large inside.
  const Pixels flat = Through(Volume(0.5f, 0.5f, 4.f, 2.f, 0.f));
  struct Case {
    int x, y, red, green;
  };
  const Case cases[] = {
      {100, 100, 100, 100},  // the centre shows itself
      {140, 100, 120, 100},  // 40.5 pixels out shows what was 20 out
      {100, 60, 100, 80},    // upwards alike
      {60, 100, 80, 100},
      {185, 100, 185, 100},  // outside the circle: untouched
      {10, 10, 10, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flat.At(c.x, c.y).r, c.red) << c.x << "," << c.y;
    EXPECT_EQ(flat.At(c.x, c.y).g, c.green) << c.x << "," << c.y;
  }
  // With a soft rim the magnification eases back to none at the edge.
  const Pixels soft = Through(Volume(0.5f, 0.5f, 4.f, 2.f, 0.5f));
  EXPECT_EQ(soft.At(120, 100).r, 110) << "inside the plateau";
  const int rim = soft.At(170, 100).r;
  EXPECT_GT(rim, 135);
  EXPECT_LT(rim, 170) << "between full and none";
  // The centre counts from the bottom of the picture.
  const Pixels low = Through(Volume(0.5f, 0.25f, 2.f, 2.f, 0.f));
  EXPECT_EQ(low.At(100, 170).g, 160);
  EXPECT_TRUE(LensRegions(Volume(0.5f, 0.5f, 4.f, 1.f, 0.f), kSize, kSize).empty()) << "distortion 1 changes nothing";
}

TEST(LensPassTest, TheMultiGlassDrawsOneGlassOrAllOfThemByPass) {
  struct Case {
    MagnifierPass pass;
    size_t regions;
  };
  for (const Case& c : {Case{MagnifierPass::SimpleSingle, 1}, Case{MagnifierPass::SimpleMultiple, 8},
                        Case{MagnifierPass::ComplicatedSingle, 1}, Case{MagnifierPass::ComplicatedMultiple, 8}}) {
    EXPECT_EQ(LensRegions(Glasses(static_cast<int>(c.pass), 3, 0.5f), kSize, kSize).size(), c.regions)
        << static_cast<int>(c.pass);
  }
  EXPECT_TRUE(LensRegions(Glasses(0, 3, 0.f), kSize, kSize).empty()) << "no amount, no glass";
  // A single pass draws the glass it is told: glass 3 on row 60, glass 5 left alone.
  const Pixels single = Through(Glasses(static_cast<int>(MagnifierPass::SimpleSingle), 3, 0.5f));
  EXPECT_EQ(single.At(120, 60).r, 112) << "20.5 out, the offset shrunk by 1 − 0.5 × (1 − 0.26)";
  EXPECT_EQ(single.At(120, 100).r, 120);
  const Pixels all = Through(Glasses(static_cast<int>(MagnifierPass::SimpleMultiple), 3, 0.5f));
  EXPECT_NE(all.At(120, 100).r, 120) << "every glass in the multiple pass";
  // The ring glass: full inside the inner radius, none past the outer one, though inside the
  // ellipse.
  const Pixels ring = Through(Glasses(static_cast<int>(MagnifierPass::ComplicatedSingle), 3, 0.5f));
  EXPECT_EQ(ring.At(104, 60).r, 102);
  EXPECT_EQ(ring.At(128, 60).r, 128);
}

TEST(LensPassTest, TheRendererRunsThePassesOverTheWorldBeforeTheCanvases) {
  auto renderer = SdlRenderer::Offscreen(kSize, kSize);
  ASSERT_TRUE(renderer);
  DrawList list;
  list.outputWidth = list.outputHeight = kSize;
  list.viewport = {0.f, 0.f, static_cast<float>(kSize), static_cast<float>(kSize)};
  auto fill = [&](PixelRect r, Color c) {
    DrawItem item;
    item.sprite = SpriteAtlas::kWhite;
    item.rect = r;
    item.color = c;
    list.items.push_back(item);
  };
  fill({0.f, 0.f, 100.f, 200.f}, {1.f, 0.f, 0.f, 1.f});    // the world: red left,
  fill({100.f, 0.f, 100.f, 200.f}, {0.f, 1.f, 0.f, 1.f});  // green right
  list.worldItems = list.items.size();
  fill({70.f, 95.f, 10.f, 10.f}, {0.f, 0.f, 1.f, 1.f});    // a canvas square over the lens
  auto picture = [&] {
    renderer->Render(list);
    std::vector<uint8_t> rgba;
    int w = 0;
    int h = 0;
    EXPECT_TRUE(renderer->ReadPixels(rgba, w, h));
    return Pixels(std::move(rgba), w, h);
  };
  const Pixels plain = picture();
  EXPECT_GT(plain.At(110, 100).g, 200);
  list.imagePasses.push_back(Volume(0.4f, 0.5f, 4.f, 2.f, 0.f));  // centred at x 80
  const Pixels lens = picture();
  EXPECT_GT(lens.At(110, 100).r, 200) << "30 out of the centre shows the red 15 out";
  EXPECT_GT(lens.At(190, 100).g, 200) << "outside the lens";
  auto blue = [](const Rgba& p) { return p.b > 200 && p.r < 50; };
  EXPECT_EQ(lens.Count(60, 85, 90, 115, blue), 100) << "the canvas square is not magnified";
}

}  // namespace
}  // namespace tc::platform::testing
