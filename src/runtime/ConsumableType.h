#pragma once

#include <cstdint>

namespace tc {

// Every countable item and feature flag of the player profile. The values belong to the
// profile; records here only carry them, as their numbers.
enum class ConsumableType : int32_t;

}  // namespace tc
