#pragma once

#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/PowerUpEvents.h"
#include "runtime/ConsumableType.h"

namespace tc {

class LevelTemplate;

// The pre-level window opened; the level may be missing.
struct EvPreLevelWindowOpened {
  const LevelTemplate* level = nullptr;
};

// The pre-level window opened for a level that still offers a key.
struct EvPreLevelWindowWithKeyOpened {};

struct MysteryBoxState {
  bool opened = false;
};

// Every mystery box present adds itself.
struct SyncMysteryBox : Request {
  std::vector<MysteryBoxState> boxes;
};

struct EvMysteryBoxChanged {};

// The rewards of a level's mystery box were granted.
struct EvMysteryBoxOpened {};

// The shop window finished opening.
struct EvShopBundleTabOpened {};


}  // namespace tc
