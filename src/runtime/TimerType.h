/*
 * Names the clocks and pairs each enumerator with its text in a constexpr table, which EnumTableOf
 * hands out under the enum's own name.
 */
#pragma once

#include <cstdint>

#include "runtime/EnumUtils.h"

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
  // One past the last clock, so it equals their number, 8, while values stay consecutive from 0.
  TimerMax = 8,
};

inline constexpr EnumName<TimerType> kTimerTypeNames[] = {
    {TimerType::EngineGraphic, "EngineGraphic"},
    {TimerType::EngineLogic, "EngineLogic"},
    {TimerType::GameGraphic, "GameGraphic"},
    {TimerType::GameLogic, "GameLogic"},
    {TimerType::RealLogic, "RealLogic"},
    {TimerType::GameChoreographyGraphic, "GameChoreographyGraphic"},
    {TimerType::GameChoreographyLogic, "GameChoreographyLogic"},
    {TimerType::ServerLogic, "ServerLogic"},
    {TimerType::TimerMax, "TimerMax"},
};
// The unnamed argument only selects the overload by its type; its value is never read.
constexpr EnumTable<TimerType> EnumTableOf(TimerType) { return {"TimerType", kTimerTypeNames}; }

}  // namespace tc
