#pragma once

#include <cstdint>
#include <vector>

#include "events/EventManager.h"

namespace tc {

class Tile;

// Places a tutorial step can point at; the tutorial subsystem owns the full list.
enum class TutorialAnchorId : int32_t {
  None = 0,
  FlowerTile = 300,
  FreezingTile = 301,
  RabbitTile = 302,
  TimerBonusTile = 303,
  HiddenTile = 304,
  LockedTile = 305,
};

// The anchor with that id answers when its state matches (state 0 matches any); inactive
// unless answered.
struct SyncTutorialAnchor : Request {
  TutorialAnchorId id = TutorialAnchorId::None;
  int32_t state = 0;
  bool active = false;
};

// Every tile carrying the anchor adds itself.
struct SyncTilesWithAnchor : Request {
  TutorialAnchorId id = TutorialAnchorId::None;
  std::vector<const Tile*> tiles;
};

struct EvTutorialAnchorChanged {
  TutorialAnchorId id = TutorialAnchorId::None;
  bool active = false;
};

// A tap through the tutorial fader's hole over that anchor.
struct EvTutorialAnchorTap {
  TutorialAnchorId id = TutorialAnchorId::None;
};

// A tile carrying that anchor changed its state.
struct EvTileAnchorStateChanged {
  TutorialAnchorId id = TutorialAnchorId::None;
};

// A tutorial tap anywhere on the screen.
struct EvScreenTap {};

// A map pin was tapped.
struct EvPinTouched {};

// Whether the story object at that index of the story point is switched on; off unless
// answered.
struct SyncStoryObjectIsActive : Request {
  int32_t storyPointLevelIndex = 0;
  int32_t storyObjectIndex = 0;
  bool active = false;
};

}  // namespace tc
