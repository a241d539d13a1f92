#pragma once

#include "events/EventManager.h"

namespace tc {

// The publishing SDK's start-up gate. Answered by the SDK controller; unanswered it reads
// closed.
struct SyncNimbrelSdkInitilized : Request {
  bool initialized = false;
};

// The gate was found open (may come more than once).
struct EvNimbrelSdkInitialized {};

}  // namespace tc
