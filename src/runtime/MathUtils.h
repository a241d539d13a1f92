#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace tc {

class MathUtils {
 public:
  // min is tested first, so with min > max a value below min gives min and any other gives max.
  template <class T>
  static constexpr T Clamp(const T& val, const T& min, const T& max) {
    if (val < min) return min;
    if (!(max < val)) return val;
    return max;
  }

  // To the nearest integer, an exact half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
  // Converting a value outside int32 is undefined in C++: a non-finite value gives 0 and one
  // out of range gives the nearest bound.
  static int32_t RoundToInt(double value) {
    if (!std::isfinite(value)) return 0;
    const double rounded = std::nearbyint(value);
    if (rounded >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (rounded <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
  }

  // Two's-complement int32 arithmetic that wraps on overflow (signed overflow is undefined in
  // C++, the conversion back from unsigned is not).
  static constexpr int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  }
  static constexpr int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  }
  static constexpr int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
  }
  static constexpr int32_t WrapNeg(int32_t a) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
  }
  // Truncates toward zero; a zero divisor gives 0 and int32 min / -1 wraps to int32 min.
  static constexpr int32_t WrapDiv(int32_t a, int32_t d) {
    if (d == 0) return 0;
    if (d == -1) return WrapNeg(a);
    return a / d;
  }
  static constexpr int32_t WrapAbs(int32_t a) { return a < 0 ? WrapNeg(a) : a; }
  static constexpr int32_t ShiftLeft(int32_t a, int bits) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << bits);
  }
};

}  // namespace tc
