#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/present/Grading.h"
#include "platform/present/LensPass.h"

namespace tc::platform {

// The overlap of two rectangles {x, y, w, h} (empty when they do not meet).
template <class R>
R IntersectRects(const R& a, const R& b) {
  const float x0 = std::max(a.x, b.x);
  const float y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w);
  const float y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// A rectangle in output pixels: origin at the top left, y down.
struct PixelRect {
  float x = 0.f;
  float y = 0.f;
  float w = 0.f;
  float h = 0.f;

  bool Contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  static PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    return IntersectRects(a, b);
  }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

using SpriteId = uint32_t;

// One textured quad: a sprite of the atlas stretched over `rect`, tinted by `color`, turned by
// `rotation` degrees clockwise about its centre.
struct DrawItem {
  SpriteId sprite = 0;
  PixelRect rect;
  Color color = Color::White();
  float rotation = 0.f;
  // Glyphs: the font size in pixels the glyph is rasterised at. Shapes: the corner radius in
  // pixels (0: the shape's own).
  float param = 0.f;
  int16_t clip = -1;  // index into DrawList::clips, -1: none
  bool flipX = false;
};

// Everything one frame shows, back to front. Renderers draw it and nothing else, so tests can
// read what would be on screen without a display.
struct DrawList {
  int outputWidth = 0;
  int outputHeight = 0;
  PixelRect viewport;  // the letterboxed game area inside the output
  Color clearColor = Color::Black();
  Color backgroundColor = Color::Black();  // the camera's, inside the viewport
  std::vector<DrawItem> items;
  std::vector<PixelRect> clips;
  // The first `worldItems` items are the camera's world; the canvases follow. The image passes,
  // then the camera's grading, run over the world's picture before the canvases are drawn.
  size_t worldItems = 0;
  std::vector<ImagePass> imagePasses;
  std::optional<GradingTable> worldGrading;

  void Clear() {
    items.clear();
    clips.clear();
    worldItems = 0;
    worldGrading.reset();
    imagePasses.clear();
  }
};

}  // namespace tc::platform
