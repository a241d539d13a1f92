#pragma once

#include <cstdint>

#include "runtime/ConsumableType.h"

namespace tc {

// Sent by the player-data bridge after a spend.
struct EvConsumableSpent {
  ConsumableType type{};
  int32_t count = 0;
};

}  // namespace tc
