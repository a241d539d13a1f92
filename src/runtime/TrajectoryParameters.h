#pragma once

#include <cstdint>

#include "platform/engine/Archive.h"
#include "runtime/EasingFunction.h"

namespace tc {

// How a flight runs: its length in milliseconds on the chosen clock and the curves of its
// position and its scale. In data: {"duration": 600, "positionEase": 1, "scaleEase": 21}.
struct TrajectoryParameters {
  int32_t duration = 0;
  EasingFunction::Ease positionEase = EasingFunction::Ease::Linear;
  EasingFunction::Ease scaleEase = EasingFunction::Ease::Linear;

  TrajectoryParameters() = default;
  TrajectoryParameters(int32_t duration, EasingFunction::Ease positionEase,
                       EasingFunction::Ease scaleEase)
      : duration(duration), positionEase(positionEase), scaleEase(scaleEase) {}

  void Serialize(platform::Archive& a) {
    a.Field("duration", duration).Field("positionEase", positionEase).Field("scaleEase", scaleEase);
  }

  friend bool operator==(const TrajectoryParameters&, const TrajectoryParameters&) = default;
};

}  // namespace tc
