#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "events/EventManager.h"
#include "gameplay/field/ScreenArea.h"
#include "runtime/VectorInt3.h"

namespace tc {

namespace platform {
class Transform;
}

class Field;
class Level;
class Tile;

// Build the level's field: its grid and tiles, their pairs and symbols. `attemptsCount` is
// how often the level was tried; it picks the hand-made pairing of a level without a fixed
// one. With `ignoreSpecial` every tile is basic.
struct EvActivateField {
  Level* level = nullptr;
  int32_t attemptsCount = 0;
  bool ignoreSpecial = false;
  // The configuration lets the player's skill bend the deal.
  bool enableAdaptiveDifficulty = false;
};

// Tiles, pairs and symbols are ready; the tiles have not flown in yet.
struct EvFieldActivationStarted {
  Field* field = nullptr;
};

// No clearable pairing could be dealt for the level: its tiles are gone again and the level
// cannot be played.
struct EvFieldActivationFailed {
  Level* level = nullptr;
  std::string reason;
};

// The tiles have landed and the field's rule handlers listen.
struct EvFieldActivated {
  Field* field = nullptr;
};

// Fly the activated field's tiles in.
struct EvShowTiles {};

// The level is torn down: the field may be activated again.
struct EvDeactivateField {};

// Tiles on the field while a level is played; 0 before the tiles have landed and after the
// level ended.
struct SyncTilesCount : Request {
  int32_t tilesCount = 0;
};

// Tiles on the ring of a cell's layer around it.
struct SyncTilesAroundCount : Request {
  explicit SyncTilesAroundCount(const VectorInt3& cell) : cellCoord(cell) {}
  VectorInt3 cellCoord;
  int32_t count = 0;
};

// Whether anything lies on any of the tile's cells.
struct SyncTileTopOverlapped : Request {
  explicit SyncTileTopOverlapped(Tile* t) : tile(t) {}
  Tile* tile = nullptr;
  bool overlapped = false;
};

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

// The part of the screen left to the field while the feature zone shows a panel; no answer
// without one.
struct SyncFieldViewPort : Request {
  std::optional<ScreenArea> viewPort;
};

}  // namespace tc
