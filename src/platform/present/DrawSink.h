#pragma once

#include "platform/present/DrawList.h"
#include "platform/present/Fonts.h"
#include "platform/present/Sprites.h"

namespace tc::platform {

// Appends quads to a frame's draw list. Rectangles are in pixels of the game area (origin top
// left, y down); the sink moves them into the letterboxed viewport.
class DrawSink {
 public:
  explicit DrawSink(DrawList& list) : list_(list) {}

  DrawList& List() { return list_; }
  // Output pixels per pixel of the 540 × 960 design; scales fixed corner radii.
  float uiScale = 1.f;
  int16_t clip = -1;

  // A sprite over `rect`. Glyph sprites keep their shape and fit inside it, centred; other
  // sprites fill it (with `preserveAspect` a shape keeps a square).
  void Sprite(SpriteId id, PixelRect rect, Color color, float rotation = 0.f, bool flipX = false,
              bool preserveAspect = false);
  // A laid-out text whose box has its top left at (left, top).
  void Text(const TextLayout& layout, float left, float top, Color color);
  // A new clip rectangle, intersected with the current one; returns its index.
  int16_t Clip(PixelRect rect);

 private:
  DrawList& list_;
};

}  // namespace tc::platform
