#pragma once

#include <cstdint>
#include <optional>

#include "events/EventManager.h"

namespace tc {

struct ChallengeTrailsEventDesc {
  int32_t id = 0;
  int64_t startTimeInSeconds = 0;
  bool isTimedChallengeTrail = false;
};

// The running challenge trail; no active event unless answered.
struct SyncChallengeTrailState : Request {
  bool unlocked = false;
  bool hasActiveEvent = false;
  std::optional<ChallengeTrailsEventDesc> desc;
};

}  // namespace tc
