#pragma once

#include <cstdint>

#include "gameplay/field/TileTypes.h"
#include "platform/engine/Component.h"

namespace tc {

class Tile;

// The component that gives a tile its special kind. It sits on the tile's object; the tile
// attaches it while the field is built.
class SpecialTileBase : public platform::Component {
 public:
  // The tutorial's anchor type of tiles; left out while the story side does not register it.
  static constexpr const char* kTileAnchorType = "TutorialAnchorTile";

  explicit SpecialTileBase(TileType kind) : type(kind) {}

  const TileType type;
  Tile* Self = nullptr;

  // Shows or hides the overlay of the kind.
  virtual void ToggleUI(bool enabled);

  static int32_t GetAnchorId(TileType type);
  // Gives a tile's object the tutorial's anchor of that id (nothing for 0).
  static void AddTutorialAnchor(platform::GameObject& object, int32_t anchorId);

  // The tile becomes an ordinary one for good.
  void DestroySelf();

 protected:
  void Awake() override;
};

}  // namespace tc
