#pragma once

#include <cstdint>

namespace tc {

// The clock a timer runs on or a time reading belongs to.
enum class TimerType : int32_t {
  EngineGraphic = 0,
  EngineLogic = 1,
  GameGraphic = 2,
  GameLogic = 3,
  RealLogic = 4,
  GameChoreographyGraphic = 5,
  GameChoreographyLogic = 6,
  ServerLogic = 7,
  TimerMax = 8,
};

}  // namespace tc
