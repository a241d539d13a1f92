/*
 * Submits sprites for a level's clue targets and clue items, sized from the bounds each feature
 * reports. Awake looks up the level once, and Collect then walks its feature list on each call, so
 * features added or removed later are picked up without any registration here. The sprite shapes
 * are defined in the atlas on first use and shared by all views.
 */
#include "gameplay/level/ClueItemsView.h"

#include "gameplay/field/Level.h"
#include "gameplay/level/FreeItemController.h"
#include "platform/engine/Archive.h"
#include "platform/present/Sprites.h"

namespace tc {

using platform::SpriteAtlas;
using platform::SpriteDef;
using platform::SpriteShape;

namespace {

struct ClueSprites {
  platform::SpriteId plate;
  platform::SpriteId frame;
  platform::SpriteId inner;
};

// The static runs the three definitions on the first call and hands out the same ids afterwards.
// Initialisation is positional, so the order must stay plate, frame, inner, as in the struct.
const ClueSprites& Sprites() {
  static const ClueSprites sprites{
      SpriteAtlas::Define({.name = "clue/plate",
                           .shape = SpriteShape::RoundedRect,
                           .radius = 0.2f,
                           .relative = true,
                           .top = {1.f, 1.f, 1.f, 1.f},
                           .bottom = {0.8f, 0.8f, 0.8f, 1.f},
                           .border = {0.3f, 0.2f, 0.1f, 0.8f},
                           .borderWidth = 0.05f,
                           .highlight = {1.f, 1.f, 1.f, 0.8f}}),
      SpriteAtlas::Define({.name = "clue/frame",
                           .shape = SpriteShape::RoundedRect,
                           .radius = 0.16f,
                           .relative = true,
                           .top = {1.f, 1.f, 1.f, 0.18f},
                           .bottom = {1.f, 1.f, 1.f, 0.08f},
                           .border = {1.f, 1.f, 1.f, 1.f},
                           .borderWidth = 0.07f}),
      SpriteAtlas::Define({.name = "clue/mark",
                           .shape = SpriteShape::Star}),
  };
  return sprites;
}

}  // namespace

void ClueItemsView::Serialize(platform::Archive& a) {
  Renderer::Serialize(a);
  a.Field("plateColor", plateColor).Field("glyphColor", glyphColor).Field("frameColor", frameColor);
}

void ClueItemsView::Awake() {
  // A level on this object wins over one further up. If neither exists, level_ stays null and
  // Collect draws nothing.
  level_ = GetComponent<Level>();
  if (!level_) level_ = GetComponentInParent<Level>(true);
}

void ClueItemsView::Collect(const platform::WorldView& view) {
  if (!level_) return;
  const ClueSprites& s = Sprites();
  // Targets get a pass of their own before the items, so an item standing on a target is submitted
  // after its frame, whatever their order in the feature list.
  for (const auto& feature : level_->features) {
    if (const auto* target = dynamic_cast<const ClueTarget*>(feature.get())) {
      const AxisBox box = target->Bounds(true);
      const float w = box.extents.x * 2.f;
      const float h = box.extents.y * 2.f;
      view.sink.Sprite(s.frame, view.Rect(box.center, w, h), frameColor);
      // The shorter side sets the mark's size, which keeps it square in an oblong box: a 2 by 1
      // target gets a mark of 0.45 by 0.45.
      const float mark = std::min(w, h) * 0.45f;
      view.sink.Sprite(s.inner, view.Rect(box.center, mark, mark),
                       {frameColor.r, frameColor.g, frameColor.b, 0.55f});
    }
  }
  for (const auto& feature : level_->features) {
    if (const auto* item = dynamic_cast<const ClueItem*>(feature.get())) {
      const AxisBox box = item->Bounds(true);
      const float w = box.extents.x * 2.f;
      const float h = box.extents.y * 2.f;
      view.sink.Sprite(s.plate, view.Rect(box.center, w * 0.94f, h * 0.94f), plateColor);
      platform::SpriteId glyph = 0;
      // An unknown glyph name leaves the plate bare instead of failing.
      if (SpriteAtlas::TryFind(item->glyph, glyph)) {
        view.sink.Sprite(glyph, view.Rect(box.center, w * 0.7f, h * 0.7f), glyphColor);
      }
    }
  }
}

}  // namespace tc
