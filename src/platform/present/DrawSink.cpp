/*
 * Turns sprites and laid-out texts into items of the frame's draw list; they are appended, so the
 * order of the calls is the order of painting. Callers work in pixels of the game area, and each
 * method adds the viewport's corner once, just before storing its result. Clip only returns an
 * index: it takes effect when the caller puts it in `clip`, which later items copy.
 */
#include "platform/present/DrawSink.h"

#include <algorithm>
#include <cmath>

namespace tc::platform {

void DrawSink::Sprite(SpriteId id, PixelRect rect, Color color, float rotation, bool flipX,
                      bool preserveAspect) {
  if (color.a <= 0.f || rect.w <= 0.f || rect.h <= 0.f) return;
  const SpriteDef& def = SpriteAtlas::Get(id);
  DrawItem item;
  item.sprite = id;
  item.color = color;
  item.rotation = rotation;
  item.flipX = flipX;
  item.clip = clip;
  if (def.shape == SpriteShape::Glyph) {
    // Fit the ink, less its inset, into the rectangle at a size measured once at 100 px.
    FontLibrary& fonts = FontLibrary::Instance();
    const GlyphMetrics& ref = fonts.Glyph(def.face, def.codepoint, 100);
    const float keep = 1.f - 2.f * def.inset;
    const float inkW = static_cast<float>(ref.maxX - ref.minX) * keep;
    const float inkH = static_cast<float>(ref.maxY - ref.minY) * keep;
    if (inkW <= 0.f || inkH <= 0.f) return;
    // The tighter side decides. Ink of 50 × 80 at 100 px in a 100 × 100 rectangle gives min(2,
    // 1.25) = 1.25, so 125 px.
    const float k = std::min(rect.w / inkW, rect.h / inkH);
    const int px = std::max(1, static_cast<int>(std::lround(100.f * k)));
    // Measured again at the rounded size, so that the quad matches the glyph at `px` and not an
    // estimate scaled from 100 px.
    const GlyphMetrics& m = fonts.Glyph(def.face, def.codepoint, px);
    const float w = static_cast<float>(m.maxX - m.minX) * keep;
    const float h = static_cast<float>(m.maxY - m.minY) * keep;
    item.rect = {rect.x + (rect.w - w) * 0.5f, rect.y + (rect.h - h) * 0.5f, w, h};
    item.param = static_cast<float>(px);
  } else {
    item.rect = rect;
    if (preserveAspect) {
      const float side = std::min(rect.w, rect.h);
      item.rect = {rect.x + (rect.w - side) * 0.5f, rect.y + (rect.h - side) * 0.5f, side, side};
    }
    if (!def.relative && def.radius > 0.f) item.param = def.radius * uiScale;
  }
  item.rect.x += list_.viewport.x;
  item.rect.y += list_.viewport.y;
  list_.items.push_back(item);
}

void DrawSink::Text(const TextLayout& layout, float left, float top, Color color) {
  if (color.a <= 0.f) return;
  const float ox = std::round(left) + list_.viewport.x;
  const float oy = std::round(top) + list_.viewport.y;
  for (const GlyphQuad& g : layout.glyphs) {
    DrawItem item;
    item.sprite = g.sprite;
    item.rect = {g.rect.x + ox, g.rect.y + oy, g.rect.w, g.rect.h};
    item.color = color;
    item.param = g.px;
    item.clip = clip;
    list_.items.push_back(item);
  }
}

int16_t DrawSink::Clip(PixelRect rect) {
  rect.x += list_.viewport.x;
  rect.y += list_.viewport.y;
  // Stored clips are already in output pixels, so the shift above must come first. Nested clips
  // can only shrink.
  if (clip >= 0) rect = PixelRect::Intersect(rect, list_.clips[static_cast<size_t>(clip)]);
  list_.clips.push_back(rect);
  return static_cast<int16_t>(list_.clips.size() - 1);
}

}  // namespace tc::platform
