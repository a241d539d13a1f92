#pragma once

namespace tc {

class Tile;

// A tile was added to (true) or removed from (false) the grid.
struct EvTileOnFieldStateChanged {
  bool isOnField = false;
  Tile* tile = nullptr;
};

// The free-tile rule changed a tile's blocked flag.
struct EvTileBlockedStateChanged {
  Tile* tile = nullptr;
};

// A tile's blocked flag changed; sent from inside the flag's setter, before the rule's own
// EvTileBlockedStateChanged.
struct EvTileBlockStateChanged {
  Tile* tile = nullptr;
};

// The player tapped a tile that is on the field and not fully covered.
struct EvTileClick {
  Tile* tile = nullptr;
};

// The player tapped a blocked tile outside gavel mode.
struct EvBlockedTileClick {};

}  // namespace tc
