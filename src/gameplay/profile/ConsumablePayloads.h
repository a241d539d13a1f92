#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "runtime/ConsumableType.h"

namespace tc {

// The types the level windows name; the full list belongs to the balance side.
inline constexpr ConsumableType kConsumableKeys = static_cast<ConsumableType>(1);
inline constexpr ConsumableType kConsumableCoins = static_cast<ConsumableType>(2);
inline constexpr ConsumableType kConsumableShuffle = static_cast<ConsumableType>(4);
inline constexpr ConsumableType kConsumableLife = static_cast<ConsumableType>(7);

}  // namespace tc
