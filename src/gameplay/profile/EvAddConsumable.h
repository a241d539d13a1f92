#pragma once

#include <cstdint>

#include "gameplay/profile/TransactionInfo.h"
#include "runtime/ConsumableType.h"

namespace tc {

// Adds count to a balance; localDelta moves its display offset.
struct EvAddConsumable {
  int32_t count = 0;
  int32_t localDelta = 0;
  ConsumableType type{};
  TransactionInfo info;
};

}  // namespace tc
