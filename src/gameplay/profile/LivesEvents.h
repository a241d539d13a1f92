#pragma once

#include <cstdint>

#include "events/EventManager.h"

namespace tc {

// Milliseconds until the lives are full; 0 unless answered.
struct SyncRefillLifesTime : Request {
  int64_t timeLeft = 0;
};

struct EvCurrentLivesCountChanged {
  int32_t count = 0;
};

}  // namespace tc
