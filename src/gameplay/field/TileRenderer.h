#pragma once

#include <string>

#include "platform/engine/Color.h"
#include "platform/present/Renderers.h"
#include "platform/present/Sprites.h"

namespace tc {

class Tile;

// Draws the tile of its object from the tile's view: a soft shadow, the edge showing below and
// to the right, the ivory face shaded by its layer, the symbol, the looks of play (selected,
// blocked, hinted, shaking) and the marks of the special kinds: their overlay pictures, a
// locked tile's turns, a frozen tile's frost and a hidden tile's back. It draws in the tile's
// sorting layer; within it, tiles nearer the viewer (higher layers, further right and down)
// come later and cover the others.
class TileRenderer : public platform::Renderer {
 public:
  // How far the edge (and twice as far the shadow) shows to the right and below, as shares of
  // the tile's width and height.
  platform::Vector2 edgeDepth{0.08f, 0.07f};
  // How much darker each layer below the fourth is.
  float layerShade = 0.06f;
  // The symbol's ink.
  platform::Color ink{0.17f, 0.13f, 0.1f, 1.f};
  platform::Color selectedTint{1.f, 0.9f, 0.5f, 1.f};
  platform::Color selectedGlow{1.f, 0.85f, 0.2f, 0.9f};
  platform::Color hintGlow{0.35f, 1.f, 0.45f, 0.9f};
  // Laid over the face of a tile that cannot be taken.
  platform::Color blockedShade{0.12f, 0.1f, 0.16f, 0.24f};
  // Laid over a blocked tile while the highlight power-up marks them.
  platform::Color highlightBlockedShade{0.85f, 0.2f, 0.2f, 0.35f};
  // A frozen tile's frost over its face and the spot drawn on it.
  platform::Color frostTint{0.7f, 0.88f, 1.f, 0.45f};
  platform::Color frostInk{0.85f, 0.95f, 1.f, 0.9f};
  // A special kind's larger overlay picture.
  platform::Color overlayTint{0.35f, 0.3f, 0.3f, 0.35f};
  // The small mark of a special kind.
  platform::Color iconTint{0.12f, 0.3f, 0.75f, 1.f};
  // Behind a locked tile's turns.
  platform::Color counterDisc{1.f, 0.95f, 0.8f, 0.95f};

  void Collect(const platform::WorldView& view) override;
  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  platform::SpriteId SpriteOf(const std::string& name, const char* fallback,
                              std::string& cachedName, platform::SpriteId& cachedId) const;

  Tile* tile_ = nullptr;
  float shakeStart_ = -1.f;
  float shakeAmplitude_ = 0.f;
  mutable std::string faceName_, napeName_, shadowName_, symbolName_, iconName_, frostName_,
      overlayName_;
  mutable platform::SpriteId faceId_ = 0, napeId_ = 0, shadowId_ = 0, symbolId_ = 0, iconId_ = 0,
                             frostId_ = 0, overlayId_ = 0;
};

}  // namespace tc
