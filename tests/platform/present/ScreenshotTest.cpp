/*
 * Draws small scenes through an offscreen SDL renderer and checks the pixels that come out, both
 * straight from memory and from a PNG read back from disk. A test builds its objects, hands the
 * presenter an SdlRenderer, runs one frame, and gives the presenter back the fixture's own
 * renderer. The drawn frame stays readable in the SdlRenderer after that swap. Positions on a
 * canvas count up from the bottom of the 960-pixel screen while image rows count down from the
 * top, so the expected coordinates convert between the two.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Pixels.h"
#include "PresentWorld.h"
#include "platform/engine/Log.h"
#include "platform/present/ImageEffects.h"
#include "platform/present/Renderers.h"
#include "platform/present/SdlRenderer.h"

namespace tc::platform::testing {
namespace {

// The PNG read back from disk, so the file itself is what is checked.
Pixels ReadPng(const std::string& path) {
  // Any failure to load or convert gives back an empty Pixels, so a caller has to check Valid()
  // before it looks at a pixel.
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return {};
  // Whatever format the loader chose becomes RGBA byte order here, four bytes a pixel, which the
  // copy below relies on.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
  for (int y = 0; y < rgba->h; ++y) {
    // Rows are copied one at a time because a surface's pitch may be longer than width times four;
    // one big copy would then carry padding into the picture and skew it.
    std::memcpy(&bytes[static_cast<size_t>(y) * static_cast<size_t>(rgba->w) * 4],
                static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  }
  Pixels out(std::move(bytes), rgba->w, rgba->h);
  SDL_FreeSurface(rgba);
  return out;
}

bool Near(const Rgba& p, Color c, int tolerance) {
  auto ch = [](float v) { return static_cast<int>(std::lround(v * 255.f)); };
  return std::abs(p.r - ch(c.r)) <= tolerance && std::abs(p.g - ch(c.g)) <= tolerance &&
         std::abs(p.b - ch(c.b)) <= tolerance;
}

// Adds a tile builder and a few fixed colours to the shared world, so that the drawing and the
// later pixel checks can use the same values.
class ScreenshotTest : public PresentWorld {
 protected:
  // A tile as the field draws one: the back showing as its edge, the face, the symbol.
  void Tile(Vector3 at, const char* symbol) {
    // The parent holds the tile's position and sorting layer, and the three parts hang under it
    // with offsets of their own, so moving the parent moves the whole tile.
    GameObject* tile = GameObject::Create("Tile");
    tile->GetTransform().SetLocalPosition(at);
    tile->AddComponent<SortingGroup>()->SetSortingLayerName("Tiles");
    // Each part becomes a child object named after its sprite. The last argument is its sorting
    // order, which puts the back at 0, the face at 1 and the symbol at 2.
    auto part = [&](const char* sprite, Vector3 offset, Vector2 size, Color color, int order) {
      GameObject* o = GameObject::Create(sprite, &tile->GetTransform());
      o->GetTransform().SetLocalPosition(offset);
      auto* r = o->AddComponent<SpriteRenderer>();
      r->SetSprite(sprite);
      r->size = size;
      r->color = color;
      r->SetSortingOrder(order);
    };
    // The back is slightly larger than the face and shifted right and down, so it shows only
    // there. Its right edge is at 0.57 + 0.09 = 0.66 against the face's 0.55, which leaves 0.11
    // units, about 13 pixels at 120 a unit. On the left it ends at -0.48, hidden behind the face's
    // -0.55.
    part("tile/nape", {0.09f, -0.12f, 0.f}, {1.14f, 1.74f}, Color::White(), 0);
    part("tile/face", {0.f, 0.f, 0.f}, {1.1f, 1.7f}, Color::White(), 1);
    part(symbol, {0.f, 0.f, 0.f}, {1.f, 1.58f}, kInk, 2);
  }

  static constexpr Color kBackground{0.1f, 0.3f, 0.3f, 1.f};
  static constexpr Color kPanel{0.9f, 0.25f, 0.2f, 1.f};
  static constexpr Color kInk{0.1f, 0.1f, 0.15f, 1.f};
};

TEST_F(ScreenshotTest, APanelATextAndThreeTilesRenderToAPngWithoutADisplay) {
  Camera& camera = MakeCamera(4.f);  // 120 pixels a unit
  camera.backgroundColor = kBackground;
  GameObject* canvas = MakeCanvas("HUD", 0);
  // From 760 up to 920 on the canvas, which is rows 40 to 200 of the image, since 960 - 920 = 40
  // and 960 - 760 = 200.
  GameObject* panel = MakeRect("Panel", canvas, {40.f, 760.f}, {460.f, 160.f});
  panel->AddComponent<Image>()->SetSprite("panel");
  panel->GetComponent<Image>()->color = kPanel;
  GameObject* label = MakeRect("Label", panel, {0.f, 0.f}, {460.f, 160.f});
  auto* text = label->AddComponent<Text>();
  text->SetText("Case 1");
  text->font = FontFace::SansBold;
  text->fontSize = 64.f;
  text->alignment = TextAnchor::MiddleCenter;
  text->color = Color::White();
  // Three tiles across the middle of the screen: world x -1.5, 0 and 1.5.
  const char* symbols[3] = {"\U0001F007", "\U0001F019", "\U0001F010"};
  // The centres lie 1.5 units apart, 180 pixels at this zoom, and half a unit below the middle of
  // the screen.
  for (int i = 0; i < 3; ++i) Tile({1.5f * static_cast<float>(i - 1), -0.5f, 0.f}, symbols[i]);

  auto sdl = SdlRenderer::Offscreen(540, 960);
  ASSERT_NE(sdl, nullptr);
  presenter->SetRenderer(sdl.get());
  Frames(1);
  // The presenter holds a plain pointer, and sdl dies with this test, so the fixture's renderer
  // has to be put back before the test ends.
  presenter->SetRenderer(&renderer);
  const std::string path = ::testing::TempDir() + "present_screenshot.png";
  ASSERT_TRUE(sdl->SavePng(path));
  const Pixels png = ReadPng(path);
  ASSERT_TRUE(png.Valid());
  ASSERT_EQ(png.Width(), 540);
  ASSERT_EQ(png.Height(), 960);

  // Background in a corner, the panel's colour in its body (its shade darkens downwards).
  EXPECT_TRUE(Near(png.At(5, 950), kBackground, 2));
  // Twenty rows below the panel's top edge and left of the text. The panel colour is about 230 red
  // and 64 green at full brightness, so the limits leave room for the shade.
  const Rgba body = png.At(80, 60);
  EXPECT_GT(body.r, 200);
  EXPECT_LT(body.g, 90);
  // The white letters of the label: many pure white pixels in the panel's middle.
  const int letters = png.Count(90, 60, 450, 140,
                                [](const Rgba& p) { return p.r > 240 && p.g > 240 && p.b > 240; });
  EXPECT_GT(letters, 1500);
  // Each tile: an ivory face and the dark strokes of its glyph, both inside its box.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Column 270 is the middle of the screen and each tile is 180 pixels from the next. Half a
    // unit down is 60 pixels, hence row 480 + 60 = 540.
    const int cx = 270 + (i - 1) * 180;
    const int cy = 480 + 60;
    // The face is 132 by 204 pixels, so this 120 by 190 box stays inside it and neither the
    // background nor the showing edge is counted.
    const int x0 = cx - 60, x1 = cx + 60, y0 = cy - 95, y1 = cy + 95;
    const int ivory = png.Count(x0, y0, x1, y1, [](const Rgba& p) {
      return p.r > 220 && p.g > 210 && p.b > 180 && p.r >= p.b;
    });
    const int ink =
        png.Count(x0, y0, x1, y1, [](const Rgba& p) { return p.r < 90 && p.g < 90 && p.b < 110; });
    EXPECT_GT(ivory, 4000);
    EXPECT_GT(ink, 250);
  }
  std::filesystem::remove(path);
}

TEST_F(ScreenshotTest, WhatLiesUnderAnOpaquePanelShowsOnlyWhereItPeeksOut) {
  GameObject* canvas = MakeCanvas("C", 0);
  // Later calls lie over earlier ones: the three squares are made first, so both the panel and the
  // glass are drawn on top of them.
  auto square = [&](const char* name, Vector2 at, Color color) {
    Image* i = MakeRect(name, canvas, at, {60.f, 60.f})->AddComponent<Image>();
    i->SetSprite("rounded");
    i->color = color;
  };
  square("Hidden", {200.f, 400.f}, {1.f, 0.f, 0.f, 1.f});
  // Spans x 80 to 140 while the panel starts at 100, so a strip 20 pixels wide stays visible on
  // its left.
  square("Peeking", {80.f, 400.f}, {0.f, 0.f, 1.f, 1.f});
  square("UnderGlass", {200.f, 100.f}, {0.f, 1.f, 0.f, 1.f});
  Image* panel = MakeRect("Panel", canvas, {100.f, 300.f}, {340.f, 300.f})->AddComponent<Image>();
  panel->SetSprite("panel");
  Image* glass = MakeRect("Glass", canvas, {100.f, 50.f}, {340.f, 200.f})->AddComponent<Image>();
  // Half-transparent white must not count as a cover: the green square below it still has to be
  // drawn and blended.
  glass->color = {1.f, 1.f, 1.f, 0.5f};
  auto sdl = SdlRenderer::Offscreen(540, 960);
  presenter->SetRenderer(sdl.get());
  Frames(1);
  presenter->SetRenderer(&renderer);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(sdl->ReadPixels(px, w, h));
  // Takes y counted up from the bottom, as the canvas does, and turns it into a row counted from
  // the top: 430 becomes row 960 - 1 - 430 = 529.
  auto at = [&](int x, int screenY) {
    const uint8_t* p =
        &px[(static_cast<size_t>(960 - 1 - screenY) * 540 + static_cast<size_t>(x)) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  EXPECT_LT(at(230, 430).r, at(230, 430).g + 10);  // under the panel: the panel, no red
  EXPECT_GT(at(90, 430).b, 200);                   // the part outside the panel
  EXPECT_GT(at(115, 430).g, 200);                  // and the part under it: the panel's
  // Half white over pure green gives red 0.5 * 255, about 128, and leaves green at full, so red
  // has to land between the two limits below.
  const Rgba green = at(230, 130);                 // under the glass: green shows, paler
  EXPECT_GT(green.g, 200);
  EXPECT_GT(green.r, 100);
  EXPECT_LT(green.r, 160);
}

TEST_F(ScreenshotTest, APictureThatCannotBeWrittenIsReported) {
  auto sdl = SdlRenderer::Offscreen(54, 96);
  ASSERT_NE(sdl, nullptr);
  presenter->SetRenderer(sdl.get());
  Frames(1);
  presenter->SetRenderer(&renderer);
  // The capture starts after the frame has been drawn, so the message it finds comes from the
  // save.
  LogCapture log;
  EXPECT_FALSE(sdl->SavePng("/nonexistent-dir/frame.png"));
  EXPECT_TRUE(log.Contains("cannot write /nonexistent-dir/frame.png"));
}

TEST_F(ScreenshotTest, TheCamerasGradingTintsTheWorldOnTheLiveFrameAndLeavesTheCanvasesAlone) {
  // Flat at zero from end to end, so a channel sent through it comes out black.
  const AnimationCurve zero({Keyframe{0.f, 0.f, 0.f, 0.f}, Keyframe{1.f, 0.f, 0.f, 0.f}});
  struct Case {
    const char* name;
    bool enabled;
    float saturation;
    bool redToZero;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    bool (*world)(const Rgba&);
  };
  // The first case sets a strong grade but switches the component off, so a grade that ignored the
  // switch would show. The grey case accepts any even grey from 41 to 119, which leaves the exact
  // channel weights open.
  const Case cases[] = {
      {"switched off", false, 0.f, true, [](const Rgba& p) { return p.r > 200 && p.g < 60 && p.b < 60; }},
      {"grey", true, 0.f, false,
       [](const Rgba& p) { return std::abs(p.r - p.g) < 4 && std::abs(p.g - p.b) < 4 && p.r > 40 && p.r < 120; }},
      {"red curve at zero", true, 1.f, true, [](const Rgba& p) { return p.r < 4; }},
  };
  Camera& camera = MakeCamera(4.f);
  camera.backgroundColor = {0.f, 0.f, 0.4f, 1.f};
  auto* grading = camera.GetGameObject().AddComponent<ColorCorrectionCurves>();
  GameObject* square = GameObject::Create("Square");
  auto* r = square->AddComponent<SpriteRenderer>();
  r->SetSprite("rounded");
  // 240 pixels a side at this zoom, centred on the screen, so the 40-pixel sample in the middle
  // stays well clear of the rounded corners.
  r->size = {2.f, 2.f};
  r->color = {0.95f, 0.1f, 0.1f, 1.f};
  Image* badge = MakeRect("Badge", MakeCanvas("HUD", 0), {40.f, 40.f}, {120.f, 120.f})->AddComponent<Image>();
  badge->SetSprite("rounded");
  badge->color = {0.95f, 0.1f, 0.1f, 1.f};
  auto sdl = SdlRenderer::Offscreen(540, 960);
  ASSERT_NE(sdl, nullptr);
  presenter->SetRenderer(sdl.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three settings are written on every pass, so no case inherits anything from the one
    // before it.
    grading->SetEnabled(c.enabled);
    grading->saturation = c.saturation;
    grading->red = c.redToZero ? zero : ColorCorrectionCurves::Identity();
    Frames(1);
    std::vector<uint8_t> rgba;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(sdl->ReadPixels(rgba, w, h));
    const Pixels px(std::move(rgba), w, h);
    // The world's square in the middle of the screen.
    EXPECT_GT(px.Count(250, 460, 290, 500, c.world), 1500);
    // The canvas's badge, at the bottom left, keeps its red.
    EXPECT_GT(px.Count(60, 820, 140, 900, [](const Rgba& p) { return p.r > 200 && p.g < 60 && p.b < 60; }), 3000);
  }
  presenter->SetRenderer(&renderer);
}

}  // namespace
}  // namespace tc::platform::testing
