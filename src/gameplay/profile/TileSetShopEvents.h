#pragma once

#include "events/EventManager.h"
#include "gameplay/profile/Consumables.h"

namespace tc {

// The tile-set shop's own requests, sent with SyncBroadcast.

// Show this tile set in the tile-set tab; isUnlocked: it was just completed.
struct EvTileSetChanged : Request {
  ConsumableType tilesetType{};
  bool isUnlocked = false;
};

// The tab's toggles mark this set.
struct EvTileUpdateTileToggles : Request {
  ConsumableType tilesetType{};
};

// The preview of this set finished uncovering.
struct EvTileMainAnimCompleted : Request {
  ConsumableType tilesetType{};
};

}  // namespace tc
