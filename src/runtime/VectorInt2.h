#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Vector.h"
#include "runtime/CellRange.h"
#include "runtime/Direction.h"
#include "runtime/MathUtils.h"
#include "runtime/VectorComponent.h"
#include "runtime/VectorInt3.h"

namespace tc {

struct VectorInt2;
// x outer, y inner, each while below end (no step-sign rule).
struct VectorInt2Walk {
  static void Step(const VectorInt2& step, VectorInt2& cell);
  static bool Settle(const VectorInt2& start, const VectorInt2& end, const VectorInt2& step,
                     VectorInt2& cell);
};
using VectorInt2Range = CellRange<VectorInt2, VectorInt2Walk>;

// The flat sibling of VectorInt3, with the same wrapping int32 arithmetic.
struct VectorInt2 {
  int32_t x = 0;
  int32_t y = 0;

  constexpr VectorInt2() = default;
  constexpr VectorInt2(int32_t x_, int32_t y_) : x(x_), y(y_) {}
  // Each component rounded half to even.
  explicit VectorInt2(const platform::Vector2& v)
      : x(MathUtils::RoundToInt(v.x)), y(MathUtils::RoundToInt(v.y)) {}
  // z is dropped.
  explicit constexpr VectorInt2(const VectorInt3& v) : x(v.x), y(v.y) {}
  // Left, Right, Up or Down as a unit step; any other value is logged and gives Zero.
  explicit VectorInt2(Direction direction);

  explicit operator platform::Vector2() const {
    return {static_cast<float>(x), static_cast<float>(y)};
  }
  explicit constexpr operator VectorInt3() const { return {x, y, 0}; }

  // Index 0, 1 is x, y. Another index is logged: a read gives x, a write does nothing.
  int32_t operator[](int index) const;
  VectorComponent<VectorInt2> operator[](int index) { return {*this, index}; }
  void SetAt(int index, int32_t value);

  constexpr void Set(int32_t newX, int32_t newY) {
    x = newX;
    y = newY;
  }
  static constexpr VectorInt2 Scale(const VectorInt2& a, const VectorInt2& b) {
    return {MathUtils::WrapMul(a.x, b.x), MathUtils::WrapMul(a.y, b.y)};
  }
  constexpr void Scale(const VectorInt2& scale) { *this = Scale(*this, scale); }
  static constexpr int32_t Dot(const VectorInt2& lhs, const VectorInt2& rhs) {
    return MathUtils::WrapAdd(MathUtils::WrapMul(lhs.x, rhs.x), MathUtils::WrapMul(lhs.y, rhs.y));
  }
  static constexpr VectorInt2 Min(const VectorInt2& lhs, const VectorInt2& rhs) {
    return {lhs.x < rhs.x ? lhs.x : rhs.x, lhs.y < rhs.y ? lhs.y : rhs.y};
  }
  static constexpr VectorInt2 Max(const VectorInt2& lhs, const VectorInt2& rhs) {
    return {lhs.x > rhs.x ? lhs.x : rhs.x, lhs.y > rhs.y ? lhs.y : rhs.y};
  }
  // Componentwise float division, rounded half to even; a zero divisor gives 0 there.
  static VectorInt2 InverseScale(const platform::Vector2& a, const platform::Vector2& b);

  // x outer, y inner (y fastest), each while below end; steps must be positive. Lazy and
  // re-enumerable.
  static VectorInt2Range Range(const VectorInt2& start, const VectorInt2& end);
  static VectorInt2Range Range(const VectorInt2& start, const VectorInt2& end,
                               const VectorInt2& step);

  constexpr int32_t GetHashCode() const { return x ^ MathUtils::ShiftLeft(y, 2); }
  // True only for another VectorInt2 with the same components.
  template <class T>
  constexpr bool Equals(const T& other) const {
    return SameTypeEquals(*this, other);
  }

  friend constexpr bool operator==(const VectorInt2&, const VectorInt2&) = default;
  friend constexpr VectorInt2 operator+(const VectorInt2& a, const VectorInt2& b) {
    return {MathUtils::WrapAdd(a.x, b.x), MathUtils::WrapAdd(a.y, b.y)};
  }
  friend constexpr VectorInt2 operator-(const VectorInt2& a, const VectorInt2& b) {
    return {MathUtils::WrapSub(a.x, b.x), MathUtils::WrapSub(a.y, b.y)};
  }
  friend constexpr VectorInt2 operator-(const VectorInt2& a) {
    return {MathUtils::WrapNeg(a.x), MathUtils::WrapNeg(a.y)};
  }
  friend constexpr VectorInt2 operator*(const VectorInt2& a, int32_t d) {
    return {MathUtils::WrapMul(a.x, d), MathUtils::WrapMul(a.y, d)};
  }
  friend constexpr VectorInt2 operator*(int32_t d, const VectorInt2& a) { return a * d; }
  // Truncates toward zero; a zero divisor gives Zero.
  friend constexpr VectorInt2 operator/(const VectorInt2& a, int32_t d) {
    return {MathUtils::WrapDiv(a.x, d), MathUtils::WrapDiv(a.y, d)};
  }

  static const VectorInt2 Zero, One, Up, Down, Left, Right, MaxValue, MinValue;
};

inline constexpr VectorInt2 VectorInt2::Zero{0, 0};
inline constexpr VectorInt2 VectorInt2::One{1, 1};
inline constexpr VectorInt2 VectorInt2::Up{0, 1};
inline constexpr VectorInt2 VectorInt2::Down{0, -1};
inline constexpr VectorInt2 VectorInt2::Left{-1, 0};
inline constexpr VectorInt2 VectorInt2::Right{1, 0};
inline constexpr VectorInt2 VectorInt2::MaxValue{2147483647, 2147483647};
inline constexpr VectorInt2 VectorInt2::MinValue{-2147483647 - 1, -2147483647 - 1};

inline VectorInt2Range VectorInt2::Range(const VectorInt2& start, const VectorInt2& end) {
  return VectorInt2Range(start, end, One);
}
inline VectorInt2Range VectorInt2::Range(const VectorInt2& start, const VectorInt2& end,
                                         const VectorInt2& step) {
  return VectorInt2Range(start, end, step);
}

// "(3, -1)"
std::string ToString(const VectorInt2& v);
// Each component in a .NET numeric format first: "D2" gives "(03, -01)".
std::string ToString(const VectorInt2& v, std::string_view format);

}  // namespace tc

// For hashed containers, mixing both components (see std::hash<tc::VectorInt3>).
template <>
struct std::hash<tc::VectorInt2> {
  size_t operator()(const tc::VectorInt2& v) const noexcept {
    return std::hash<tc::VectorInt3>{}(tc::VectorInt3(v.x, v.y, 0));
  }
};
