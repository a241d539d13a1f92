#pragma once

#include "platform/engine/Vector.h"
#include "runtime/Direction.h"

namespace tc {

class Vector3Extensions {
 public:
  // Componentwise vector / scale in float, no rounding.
  static platform::Vector3 InverseScale(const platform::Vector3& vector,
                                        const platform::Vector3& scale) {
    return {vector.x / scale.x, vector.y / scale.y, vector.z / scale.z};
  }

  // None when x and y are both zero; otherwise the dominant flat axis, ties going vertical.
  // z is ignored.
  static Direction ToDirection(const platform::Vector3& dir);
};

}  // namespace tc
