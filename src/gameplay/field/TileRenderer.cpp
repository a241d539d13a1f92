/*
 * Draws one tile as a stack of flat sprites, built from the tile's state and its TileView. Update
 * turns the animator's shake triggers into a start time and a strength, and Collect reads them to
 * offset the whole stack. Collect submits from the back forwards: glow, shadow, nape, face,
 * symbol, frost, overlays, counter and finally the blocking shades. Every piece is sized from the
 * tile's current box, so the picture scales with the tile. Sprite lookups go through small name
 * and id caches kept per kind of picture.
 */
#include "gameplay/field/TileRenderer.h"

#include <algorithm>
#include <cmath>

#include "gameplay/field/Tile.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Time.h"

namespace tc {

using platform::Color;
using platform::SpriteAtlas;
using platform::SpriteId;
using platform::Vector3;

namespace {

constexpr float kShakeSeconds = 0.3f;

// Alpha is left alone, so shading darkens a sprite without making it see-through.
Color Times(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

}  // namespace

void TileRenderer::Serialize(platform::Archive& a) {
  Renderer::Serialize(a);
  a.Field("edgeDepth", edgeDepth)
      .Field("layerShade", layerShade)
      .Field("ink", ink)
      .Field("selectedTint", selectedTint)
      .Field("selectedGlow", selectedGlow)
      .Field("hintGlow", hintGlow)
      .Field("blockedShade", blockedShade)
      .Field("highlightBlockedShade", highlightBlockedShade)
      .Field("frostTint", frostTint)
      .Field("frostInk", frostInk)
      .Field("overlayTint", overlayTint)
      .Field("counterDisc", counterDisc)
      .Field("iconTint", iconTint);
}

void TileRenderer::Awake() {
  tile_ = GetComponent<Tile>();
  if (tile_) SetSortingLayerName(tile_->view.sortingLayer);
}

void TileRenderer::Update() {
  if (!tile_) return;
  // A tap on a tile that cannot be taken shakes it hard, and its neighbours a little.
  auto& animator = tile_->view.animator;
  if (!animator.AnyTriggerSet()) return;
  // Both triggers are consumed before either is tested, so none is left over to start a second
  // shake on a later frame. If both were set, the hard shake wins.
  const bool shake = animator.ConsumeTrigger(TileLooks::Get().shake);
  const bool neighbour = animator.ConsumeTrigger(TileLooks::Get().shakeNeighbor);
  if (shake || neighbour) {
    // A trigger during a shake restarts it from the beginning. Collect must measure with the same
    // unscaled clock.
    shakeStart_ = platform::Time::unscaledTime;
    shakeAmplitude_ = shake ? 0.06f : 0.03f;
  }
}

SpriteId TileRenderer::SpriteOf(const std::string& name, const char* fallback,
                                std::string& cachedName, SpriteId& cachedId) const {
  // Only a found sprite counts as a hit; a name that gave 0 is looked up again on each call. A
  // fallback's id is stored under the requested name, so it stays in use until that name changes.
  if (cachedName == name && cachedId != 0) return cachedId;
  cachedName = name;
  if (name.empty() || !SpriteAtlas::TryFind(name, cachedId)) {
    if (!fallback || !SpriteAtlas::TryFind(fallback, cachedId)) cachedId = 0;
  }
  return cachedId;
}

void TileRenderer::Collect(const platform::WorldView& view) {
  if (!tile_ || !tile_->IsAlive()) return;
  const TileView& look = tile_->view;
  if (!look.visible || !tile_->Appeared() || tile_->Matched()) return;

  const AxisBox box = tile_->Bounds(true);
  const float w = box.extents.x * 2.f;
  const float h = box.extents.y * 2.f;
  if (w <= 0.f || h <= 0.f) return;
  Vector3 c = box.center;
  // A negative start means no shake is running. The shift goes into c, from which all the pieces
  // below are placed, so they move together.
  if (shakeStart_ >= 0.f) {
    const float t = platform::Time::unscaledTime - shakeStart_;
    if (t >= kShakeSeconds) {
      shakeStart_ = -1.f;
    } else {
      // The swing fades linearly to zero at the end. For a width of 1 and a hard shake, halfway at
      // t = 0.15 the shift is 0.06 * sin(9) * 0.5, about 0.012.
      c.x += w * shakeAmplitude_ * std::sin(t * 60.f) * (1.f - t / kShakeSeconds);
    }
  }
  // One edge depth to the right and down places the nape, two place the shadow, which gives the
  // flat tile its thickness.
  const float ex = w * edgeDepth.x;
  const float ey = h * edgeDepth.y;
  const Vector3 below{c.x + ex, c.y - ey, c.z};
  const Vector3 shadowAt{c.x + ex * 2.f, c.y - ey * 2.f, c.z};

  // The lower the layer the darker the tile, so the piles read at a glance.
  const int layer = tile_->CellCoord.z;
  // Layer 3 and above keep full brightness. With layerShade at 0.05, layer 1 is two steps down and
  // gets 0.9.
  const float shade = 1.f - layerShade * static_cast<float>(std::max(0, 3 - layer));

  const bool selected = tile_->Selected();
  // Drawn first and larger than the face, so only its rim shows. Selection takes the colour when a
  // hint is on as well.
  if (selected || tile_->Hint()) {
    view.sink.Sprite(SpriteAtlas::Find("tile/glow"), view.Rect(c, w * 1.35f, h * 1.25f),
                     selected ? selectedGlow : hintGlow);
  }
  view.sink.Sprite(SpriteOf(look.shadow.sprite, "tile/shadow", shadowName_, shadowId_),
                   view.Rect(shadowAt, w * 1.05f, h * 1.03f), Color{1.f, 1.f, 1.f, 0.6f});
  view.sink.Sprite(SpriteOf(look.backgroundNape.sprite, "tile/nape", napeName_, napeId_),
                   view.Rect(below, w, h), Times(Color::White(), shade));
  Color face = Times(Color::White(), shade);
  // The tint replaces white but keeps the layer's shade; its own alpha is not used.
  if (selected) face = {selectedTint.r * shade, selectedTint.g * shade, selectedTint.b * shade, 1.f};
  const platform::PixelRect faceRect = view.Rect(c, w, h);
  const SpriteId faceSprite = SpriteOf(look.backgroundFace.sprite, "tile/face", faceName_, faceId_);
  view.sink.Sprite(faceSprite, faceRect, face);

  // Face down, the tile shows its back and nothing of its symbol.
  const bool faceDown = tile_->Hidden();
  if (faceDown) {
    // The face is already down, so the back goes over it in the same rectangle, not in the shifted
    // one used for the nape.
    view.sink.Sprite(SpriteOf(look.backgroundNape.sprite, "tile/nape", napeName_, napeId_),
                     faceRect, Times(Color::White(), shade));
  }
  // An enabled letter wins even when its text is empty, and then no symbol is drawn at all.
  const std::string& symbol =
      look.letterOption.enabled ? look.letterOption.text : look.symbolSprite.sprite;
  if (!faceDown && (look.symbolSprite.enabled || look.letterOption.enabled) && !symbol.empty()) {
    if (const SpriteId id = SpriteOf(symbol, nullptr, symbolName_, symbolId_)) {
      view.sink.Sprite(id, view.Rect(c, w * 0.86f, h * 0.86f), Times(ink, shade));
    }
  }
  // Where a point given in the tile's own units lands, from the centre of its box.
  const float unit = w / (Tile::defaultBounds.extents.x * 2.f);
  // The width sets the scale for both axes: on a tile drawn at twice its default width, a mark 0.1
  // from the default centre lands 0.2 from c, up or sideways.
  const auto at = [&](const Vector3& local) {
    return Vector3{c.x + (local.x - Tile::defaultBounds.center.x) * unit,
                   c.y + (local.y - Tile::defaultBounds.center.y) * unit, c.z};
  };
  if (tile_->Frozen() && look.frozenSpot.enabled && !look.frozenSpot.sprite.empty()) {
    if (const SpriteId id = SpriteOf(look.frozenSpot.sprite, nullptr, frostName_, frostId_)) {
      view.sink.Sprite(SpriteAtlas::Find("rounded"), faceRect, frostTint);
      // Both sides come from the width, which keeps the mark square on a tile that is not.
      view.sink.Sprite(id, view.Rect(c, w * 0.9f, w * 0.9f), frostInk);
    }
  }
  if (look.overlaySprite.enabled && !look.overlaySprite.sprite.empty()) {
    if (const SpriteId id = SpriteOf(look.overlaySprite.sprite, nullptr, overlayName_, overlayId_)) {
      view.sink.Sprite(id, view.Rect(at(look.overlaySprite.localPosition), w * 0.8f, w * 0.8f),
                       overlayTint);
    }
  }
  if (look.overlayIcon.enabled && !look.overlayIcon.sprite.empty()) {
    if (const SpriteId id = SpriteOf(look.overlayIcon.sprite, nullptr, iconName_, iconId_)) {
      // On a small disc, so the mark reads on the face and on the back alike.
      const Vector3 place = at(look.overlayIcon.localPosition);
      view.sink.Sprite(SpriteAtlas::Find("circle"), view.Rect(place, w * 0.42f, w * 0.42f),
                       counterDisc);
      view.sink.Sprite(id, view.Rect(place, w * 0.32f, w * 0.32f), iconTint);
    }
  }
  if (look.textCounter.enabled && !look.textCounter.text.empty()) {
    // Digit by digit, in the bottom-left corner, on a small disc.
    const float digit = w * 0.24f;
    const size_t count = look.textCounter.text.size();
    const Vector3 base{c.x - w * 0.3f, c.y - h * 0.34f, c.z};
    // The disc widens with the text: 1.2 digit sizes for one character, 1.8 for two.
    view.sink.Sprite(SpriteAtlas::Find("circle"),
                     view.Rect(base, digit * (0.6f + 0.6f * static_cast<float>(count)), digit * 1.3f),
                     counterDisc);
    // Centres the row on the disc. Characters stand 0.6 of a digit apart, so two of them sit 0.3
    // to the left and right of base.x.
    const float left = base.x - digit * 0.6f * static_cast<float>(count - 1) * 0.5f;
    for (size_t i = 0; i < count; ++i) {
      SpriteId id = 0;
      // A character without a sprite is passed over but keeps its place in the row.
      if (!SpriteAtlas::TryFind(look.textCounter.text.substr(i, 1), id)) continue;
      // A counter colour with zero alpha counts as not set, and the ink colour is used instead.
      view.sink.Sprite(id, view.Rect({left + digit * 0.6f * static_cast<float>(i), base.y, c.z},
                                     digit, digit),
                       look.textCounter.color.a > 0.f ? look.textCounter.color : ink);
    }
  }
  // The same shape over the face, darker: the tile cannot be taken yet.
  if (tile_->Blocked() && !selected) view.sink.Sprite(faceSprite, faceRect, blockedShade);
  // Independent of selection, and it adds to the shade above when the tile is also blocked.
  if (tile_->HighlightBlocked()) view.sink.Sprite(faceSprite, faceRect, highlightBlockedShade);
}

}  // namespace tc
