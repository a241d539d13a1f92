#pragma once

#include <cstdint>

#include "gameplay/level/LevelId.h"

namespace tc {

// The player's skill after a level's result (or set by a tool such as the balancing bot).
struct EvUserSkillChanged {
  int32_t userSkill = 0;
  LevelId levelId;
  int32_t levelStars = 0;
};

}  // namespace tc
