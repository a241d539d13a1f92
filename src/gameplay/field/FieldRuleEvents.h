#pragma once

#include <cstdint>

#include "events/EventManager.h"

namespace tc {

// The field came to rest with no tile left on it.
struct EvFieldIsEmpty {};

// The field came to rest and the level cannot go on: no two free tiles share a symbol, or
// tiles remain and none of them is free.
struct EvOutOfMoves {};

// Whether the field is out of moves right now.
struct SyncIsOutMovesState : Request {
  bool active = false;
};

// Turn the time left of a won timed level into score.
struct EvActivateTimeBonus {
  int64_t levelTimeLimit = 0;
  int64_t spentTimeOnLevel = 0;
  float levelTimeBonusCoef = 1.f;
};

// The time bonus has credited all of the time left.
struct EvTimeBonusComplete {};

// Play the current field by itself until it is empty or the level ends.
struct EvAutoPlay {};

}  // namespace tc
