/*
 * Holds the software drawing path to exact results. BlendSpan is compared with SDL's own blit
 * pixel by pixel, RowCover is checked on small spans, and whole frames are drawn with and without
 * the skipping of covered parts and must match byte for byte. The last test counts how many glyphs
 * are rasterised, to show that they are kept per size and reused.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/present/Fonts.h"
#include "platform/present/SdlRenderer.h"
#include "platform/present/Spans.h"
#include "platform/present/Sprites.h"

namespace tc::platform {
namespace {

// Every alpha against a spread of channel values, blended by SDL's own blit and by the
// software target's spans: the pictures keep their bytes only if the two agree everywhere.
TEST(BlendSpanTest, AgreesWithSdlBlitForEveryAlpha) {
  // The ends, their neighbours and the values around the middle, where rounding is most likely to
  // differ. With 256 alphas and 11 by 11 pairs this makes 30976 pixels.
  const uint8_t values[] = {0, 1, 2, 63, 64, 127, 128, 129, 200, 254, 255};
  std::vector<uint32_t> src, dst;
  for (int a = 0; a < 256; ++a) {
    for (uint8_t s : values) {
      for (uint8_t d : values) {
        const auto ua = static_cast<uint32_t>(a);
        // The channels carry different pairs, so one pixel tests several blends: red lays s over d
        // while green lays d over s. The destination's alpha varies as well.
        src.push_back(ua << 24 | uint32_t{s} << 16 | uint32_t{d} << 8 | (s ^ d));
        dst.push_back(uint32_t{d} << 24 | uint32_t{d} << 16 | uint32_t{s} << 8 | uint32_t{255u - s});
      }
    }
  }
  // Rows of an odd width, so both the four-pixel steps and the tail are used.
  const int width = 121;
  // 30976 / 121 is exactly 256 rows, one for each alpha, so the resize below drops nothing. A
  // width of 121 is thirty steps of four and one pixel over.
  const int height = static_cast<int>(src.size()) / width;
  src.resize(static_cast<size_t>(width * height));
  dst.resize(src.size());
  SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(src.data(), width, height, 32, width * 4,
                                                         SDL_PIXELFORMAT_ARGB8888);
  // The blit writes into this copy, so dst keeps the original background for the second blend and
  // for the failure text.
  std::vector<uint32_t> bySdl = dst;
  SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(bySdl.data(), width, height, 32,
                                                       width * 4, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_TRUE(from && to) << SDL_GetError();
  SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_BLEND);
  ASSERT_EQ(SDL_BlitSurface(from, nullptr, to, nullptr), 0) << SDL_GetError();
  // These surfaces only borrow the vectors' memory, so freeing them leaves the blended pixels in
  // bySdl intact.
  SDL_FreeSurface(from);
  SDL_FreeSurface(to);
  std::vector<uint32_t> bySpans = dst;
  for (int y = 0; y < height; ++y) {
    const size_t at = static_cast<size_t>(y * width);
    BlendSpan(bySpans.data() + at, src.data() + at, width);
  }
  int differ = 0;
  for (size_t i = 0; i < src.size(); ++i) {
    // Counts each mismatch but prints only the first five, so a broken blend does not flood the
    // log.
    if (bySpans[i] != bySdl[i] && differ++ < 5) {
      ADD_FAILURE() << std::hex << "src " << src[i] << " over " << dst[i] << ": SDL " << bySdl[i]
                    << ", spans " << bySpans[i];
    }
  }
  EXPECT_EQ(differ, 0);
}

TEST(RowCoverTest, OpenPartsAfterCovers) {
  struct Case {
    const char* name;
    std::vector<Span> covers;
    Span asked;
    std::vector<Span> open;
  };
  // Spans include their begin and leave out their end, so {0, 4} and {4, 8} touch without a gap.
  // In the bridging case {1, 7} joins {0, 2} and {6, 8} into {0, 8}, and of the ten asked for only
  // {8, 10} stays open.
  const Case cases[] = {
      {"nothing covered", {}, {0, 10}, {{0, 10}}},
      {"covered whole", {{0, 20}}, {5, 10}, {}},
      {"hole in the middle", {{0, 4}, {8, 12}}, {0, 12}, {{4, 8}}},
      {"both ends open", {{3, 6}}, {0, 10}, {{0, 3}, {6, 10}}},
      {"touching covers merge", {{0, 4}, {4, 8}}, {0, 10}, {{8, 10}}},
      {"a cover bridging two", {{0, 2}, {6, 8}, {1, 7}}, {0, 10}, {{8, 10}}},
      {"out of order", {{20, 30}, {0, 5}, {10, 12}}, {0, 32}, {{5, 10}, {12, 20}, {30, 32}}},
      {"empty ask", {}, {5, 5}, {}},
  };
  for (const Case& c : cases) {
    RowCover cover;
    cover.Reset(3);
    for (const Span& s : c.covers) cover.Cover(1, s.begin, s.end);
    std::vector<Span> open;
    cover.Open(1, c.asked.begin, c.asked.end, open);
    EXPECT_EQ(open, c.open) << c.name;
    // Other rows are untouched.
    open.clear();
    cover.Open(0, c.asked.begin, c.asked.end, open);
    // Row 0 was given no cover, so it returns the whole span asked for, or nothing when that span
    // is empty.
    EXPECT_EQ(open.size(), c.asked.begin < c.asked.end ? 1u : 0u) << c.name;
  }
}

DrawItem Item(const char* sprite, PixelRect rect, Color color, float rotation = 0.f) {
  DrawItem item;
  item.sprite = SpriteAtlas::Find(sprite);
  item.rect = rect;
  item.color = color;
  item.rotation = rotation;
  return item;
}

// A failed read is reported here, because two empty pictures would otherwise compare equal.
std::vector<uint8_t> Draw(SdlRenderer& renderer, const DrawList& list) {
  renderer.Render(list);
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  EXPECT_TRUE(renderer.ReadPixels(rgba, w, h));
  return rgba;
}

// A frame with opaque pictures over see-through ones, a clip, a turned picture poking out
// from under a cover, a fader and glyphs: skipping what is covered must change no pixel.
TEST(SoftwareTargetTest, SkippingCoveredPartsChangesNoPixel) {
  DrawList list;
  list.outputWidth = 160;
  list.outputHeight = 120;
  // Starts at 10 and is 140 wide in an output of 160, which leaves a 10-pixel bar on either side
  // with the clear colour apart from the background.
  list.viewport = {10.f, 0.f, 140.f, 120.f};
  list.clearColor = {0.1f, 0.f, 0.f, 1.f};
  list.backgroundColor = {0.2f, 0.4f, 0.3f, 1.f};
  list.clips.push_back({20.f, 10.f, 60.f, 50.f});
  list.items.push_back(Item("gradient", {10.f, 0.f, 140.f, 60.f}, {1.f, 1.f, 1.f, 1.f}));
  list.items.push_back(Item("tile/shadow", {20.f, 20.f, 50.f, 70.f}, {0.f, 0.f, 0.f, 0.5f}));
  list.items.push_back(Item("star", {60.f, 30.f, 40.f, 40.f}, {1.f, 0.8f, 0.2f, 1.f}, 30.f));
  list.items.push_back(Item("tile/face", {18.f, 15.f, 48.f, 70.f}, {0.9f, 0.9f, 0.9f, 1.f}));
  DrawItem clipped = Item("panel", {30.f, 5.f, 80.f, 40.f}, {0.3f, 0.5f, 0.9f, 1.f});
  // An index into list.clips. The panel runs from 30 to 110 across, but the clip ends at 80, so it
  // may hide only what lies under the part that is really drawn.
  clipped.clip = 0;
  list.items.push_back(clipped);
  DrawItem glyph;
  glyph.sprite = SpriteAtlas::Glyph(FontFace::Symbols, 0x1F004);
  glyph.rect = {40.f, 40.f, 30.f, 40.f};
  glyph.param = 36.f;
  glyph.color = {0.7f, 0.1f, 0.1f, 1.f};
  list.items.push_back(glyph);
  // Opaque from 55 to 125 across and 35 to 85 down, so it hides parts of the star, the glyph and
  // the clipped panel while other parts of them still show.
  list.items.push_back(Item("white", {55.f, 35.f, 70.f, 50.f}, {0.8f, 0.8f, 0.1f, 1.f}));
  // See-through over the whole viewport: if this were taken for a cover, everything below it would
  // vanish.
  list.items.push_back(Item("white", {10.f, 0.f, 140.f, 120.f}, {0.f, 0.f, 0.f, 0.4f}));
  list.items.push_back(Item("button", {90.f, 70.f, 50.f, 40.f}, {0.2f, 0.7f, 0.3f, 1.f}));
  list.worldItems = 4;

  auto skipping = SdlRenderer::Offscreen(160, 120);
  auto whole = SdlRenderer::Offscreen(160, 120);
  ASSERT_TRUE(skipping && whole);
  // The reference picture: this renderer draws every item in full.
  whole->SetSkipCovered(false);
  const std::vector<uint8_t> expected = Draw(*whole, list);
  EXPECT_EQ(Draw(*skipping, list), expected);
  // Twice: from the cached pictures the same again.
  EXPECT_EQ(Draw(*skipping, list), expected);
}

TEST(SoftwareTargetTest, GlyphsAreRasterisedOncePerSize) {
  if (!FontLibrary::Instance().Available(FontFace::Sans)) GTEST_SKIP() << "no DejaVu Sans here";
  auto renderer = SdlRenderer::Offscreen(200, 60);
  ASSERT_TRUE(renderer);
  // Lays the word out at the given pixel size and turns each glyph into a draw item. The size
  // travels in param and the colour in its own field, so the two can be varied separately.
  const auto text = [](int px, Color color) {
    DrawList list;
    list.outputWidth = 200;
    list.outputHeight = 60;
    list.viewport = {0.f, 0.f, 200.f, 60.f};
    TextLayout layout;
    FontLibrary::Instance().Layout(U"Detective", {.face = FontFace::Sans, .px = px}, 200.f, 60.f,
                                   layout);
    for (const GlyphQuad& q : layout.glyphs) {
      DrawItem item;
      item.sprite = q.sprite;
      item.rect = q.rect;
      item.param = q.px;
      item.color = color;
      list.items.push_back(item);
    }
    return list;
  };
  const Color ink{0.1f, 0.1f, 0.2f, 1.f};
  renderer->Render(text(20, ink));
  // A running total since the renderer was made, so the later checks compare against it and not
  // against zero.
  const uint64_t first = renderer->Rasterised();
  EXPECT_GE(first, 6u);  // "Detective" has six different letters
  renderer->Render(text(20, ink));
  EXPECT_EQ(renderer->Rasterised(), first) << "the same text at the same size again";
  renderer->Render(text(20, {0.8f, 0.2f, 0.2f, 1.f}));
  EXPECT_EQ(renderer->Rasterised(), first) << "another colour is the same glyphs tinted";
  renderer->Render(text(24, ink));
  EXPECT_GE(renderer->Rasterised(), first + 6) << "another size is rasterised anew";
}

}  // namespace
}  // namespace tc::platform
