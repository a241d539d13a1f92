#pragma once

#include "events/EventManager.h"

namespace tc {

namespace platform {
class Transform;
}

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

// A level was won: the field features that leave with it go.
struct EvMoveFieldLevelFeature {};

// The level's features are no longer wanted (after the level, or told by the story).
struct EvDeactivateLevelFeatures {};

// The level stopped, won or lost.
struct EvCompleteLevel {
  bool failed = false;
};

// Where the level's feature panel goes: the zone answers with its transform.
struct SyncFeatureZoneTransform : Request {
  platform::Transform* transformOrNull = nullptr;
};

}  // namespace tc
