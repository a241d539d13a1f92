/*
 * Reduces a vector to a flat direction by comparing the magnitudes of x and y.
 */
#include "runtime/Vector3Extensions.h"

#include <cmath>
#include <limits>

namespace tc {

Direction Vector3Extensions::ToDirection(const platform::Vector3& dir) {
  const float ax = std::fabs(dir.x);
  const float ay = std::fabs(dir.y);
  const float tiny = std::numeric_limits<float>::denorm_min();
  // Nothing positive is below the smallest denormal, so only zeros pass.
  if (ax < tiny && ay < tiny) return Direction::None;
  if (ax > ay) return dir.x > 0.f ? Direction::Right : Direction::Left;
  return dir.y > 0.f ? Direction::Up : Direction::Down;
}

}  // namespace tc
