#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace tc {

// Scores, prices and times are stored in 32 bits. Arithmetic on them runs in 64 bits and the
// result is held at the nearest bound instead of wrapping into a negative score.
constexpr int32_t SaturateToInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Truncated toward zero; not a number gives 0.
inline int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Configured seconds as milliseconds; negative seconds count as none.
constexpr int64_t SecondsToMs(int64_t seconds) { return seconds > 0 ? seconds * 1000 : 0; }

}  // namespace tc
