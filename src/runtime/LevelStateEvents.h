#pragma once

#include <cstdint>

#include "events/EventManager.h"

namespace tc {

// Sent by the level controller whenever a level becomes playable (true) or its completion
// begins (false).
struct EvLevelStateChanged {
  bool active = false;
};

// Whether a level is playable now; answered by the level controller, false without one.
struct SyncLevelState : Request {
  bool active = false;
};

// The level timer: its time left and its duration, or the level's time limit while no timer
// runs. Answered by the level controller while a level exists (success true).
struct SyncLevelTime : Request {
  bool success = false;
  int64_t timeLeftInMS = 0;
  int64_t timeToCompleteInMS = 0;
};

// Every enabled window closes itself.
struct EvCloseAllWindows {};

}  // namespace tc
