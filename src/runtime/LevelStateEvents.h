#pragma once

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

}  // namespace tc
