#pragma once

#include <array>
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

namespace tc {

struct VectorInt3;
// z outermost, then y, then x; each coordinate advances while c * step < end * step.
struct VectorInt3Walk {
  static void Step(const VectorInt3& step, VectorInt3& cell);
  static bool Settle(const VectorInt3& start, const VectorInt3& end, const VectorInt3& step,
                     VectorInt3& cell);
};
using VectorInt3Range = CellRange<VectorInt3, VectorInt3Walk>;

// A cell of the tile field: x column, y row, z layer (+z is the layer above). Component
// arithmetic is int32 and wraps on overflow.
struct VectorInt3 {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;

  constexpr VectorInt3() = default;
  constexpr VectorInt3(int32_t x_, int32_t y_, int32_t z_) : x(x_), y(y_), z(z_) {}
  // Each component rounded half to even.
  explicit VectorInt3(const platform::Vector3& v)
      : x(MathUtils::RoundToInt(v.x)), y(MathUtils::RoundToInt(v.y)), z(MathUtils::RoundToInt(v.z)) {}
  // Left, Right, Up or Down as a unit step; any other value is logged and gives Zero.
  explicit VectorInt3(Direction direction);

  explicit operator platform::Vector3() const {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  }
  // z is ignored; ties |x| = |y| go to the vertical directions.
  explicit operator Direction() const;

  // Index 0, 1, 2 is x, y, z. Another index is logged: a read gives x, a write does nothing.
  int32_t operator[](int index) const;
  VectorComponent<VectorInt3> operator[](int index) { return {*this, index}; }
  void SetAt(int index, int32_t value);

  constexpr int32_t sqrMagnitude() const {
    return MathUtils::WrapAdd(MathUtils::WrapAdd(MathUtils::WrapMul(x, x), MathUtils::WrapMul(y, y)),
                              MathUtils::WrapMul(z, z));
  }

  constexpr void Set(int32_t newX, int32_t newY, int32_t newZ) {
    x = newX;
    y = newY;
    z = newZ;
  }
  static constexpr VectorInt3 Scale(const VectorInt3& a, const VectorInt3& b) {
    return {MathUtils::WrapMul(a.x, b.x), MathUtils::WrapMul(a.y, b.y), MathUtils::WrapMul(a.z, b.z)};
  }
  constexpr void Scale(const VectorInt3& scale) { *this = Scale(*this, scale); }
  static constexpr int32_t Dot(const VectorInt3& lhs, const VectorInt3& rhs) {
    return MathUtils::WrapAdd(
        MathUtils::WrapAdd(MathUtils::WrapMul(lhs.x, rhs.x), MathUtils::WrapMul(lhs.y, rhs.y)),
        MathUtils::WrapMul(lhs.z, rhs.z));
  }
  static constexpr VectorInt3 Min(const VectorInt3& lhs, const VectorInt3& rhs) {
    return {lhs.x < rhs.x ? lhs.x : rhs.x, lhs.y < rhs.y ? lhs.y : rhs.y,
            lhs.z < rhs.z ? lhs.z : rhs.z};
  }
  static constexpr VectorInt3 Max(const VectorInt3& lhs, const VectorInt3& rhs) {
    return {lhs.x > rhs.x ? lhs.x : rhs.x, lhs.y > rhs.y ? lhs.y : rhs.y,
            lhs.z > rhs.z ? lhs.z : rhs.z};
  }
  // int32 min stays int32 min.
  static constexpr VectorInt3 Abs(const VectorInt3& v) {
    return {MathUtils::WrapAbs(v.x), MathUtils::WrapAbs(v.y), MathUtils::WrapAbs(v.z)};
  }
  // Componentwise float division, rounded half to even; a zero divisor gives 0 there.
  static VectorInt3 InverseScale(const VectorInt3& a, const VectorInt3& b);
  static VectorInt3 InverseScale(const platform::Vector3& a, const platform::Vector3& b);

  // The cells from start towards end (end excluded), x fastest, then y, then z; a coordinate
  // advances while c * step < end * step, so negative steps count down. Lazy and
  // re-enumerable; a step component of 0 gives nothing.
  static VectorInt3Range Range(const VectorInt3& start, const VectorInt3& end,
                               const VectorInt3& step);

  constexpr int32_t GetHashCode() const {
    return x ^ MathUtils::ShiftLeft(y, 2) ^ (z >> 2);
  }
  // True only for another VectorInt3 with the same components.
  template <class T>
  constexpr bool Equals(const T& other) const {
    return SameTypeEquals(*this, other);
  }

  friend constexpr bool operator==(const VectorInt3&, const VectorInt3&) = default;
  friend constexpr VectorInt3 operator+(const VectorInt3& a, const VectorInt3& b) {
    return {MathUtils::WrapAdd(a.x, b.x), MathUtils::WrapAdd(a.y, b.y), MathUtils::WrapAdd(a.z, b.z)};
  }
  friend constexpr VectorInt3 operator-(const VectorInt3& a, const VectorInt3& b) {
    return {MathUtils::WrapSub(a.x, b.x), MathUtils::WrapSub(a.y, b.y), MathUtils::WrapSub(a.z, b.z)};
  }
  friend constexpr VectorInt3 operator-(const VectorInt3& a) {
    return {MathUtils::WrapNeg(a.x), MathUtils::WrapNeg(a.y), MathUtils::WrapNeg(a.z)};
  }
  friend constexpr VectorInt3 operator*(const VectorInt3& a, int32_t d) {
    return {MathUtils::WrapMul(a.x, d), MathUtils::WrapMul(a.y, d), MathUtils::WrapMul(a.z, d)};
  }
  friend constexpr VectorInt3 operator*(int32_t d, const VectorInt3& a) { return a * d; }
  // Truncates toward zero; a zero divisor gives Zero.
  friend constexpr VectorInt3 operator/(const VectorInt3& a, int32_t d) {
    return {MathUtils::WrapDiv(a.x, d), MathUtils::WrapDiv(a.y, d), MathUtils::WrapDiv(a.z, d)};
  }

  static const VectorInt3 Zero, One, Forward, Backward, Up, Down, Left, Right, LeftUp, LeftDown,
      RightUp, RightDown, UpForward, DownForward, UpBackward, DownBackward, LeftForward,
      RightForward, LeftBackward, RightBackward, LeftUpForward, LeftDownForward, RightUpForward,
      RightDownForward, LeftUpBackward, LeftDownBackward, RightUpBackward, RightDownBackward,
      MaxValue, MinValue;
  // Left, right, up, down.
  static const std::array<VectorInt3, 4> FlatDirections;
  // The eight neighbours from left-up counter-clockwise (y up) to up.
  static const std::array<VectorInt3, 8> FlatDirectionsAround;
};

inline constexpr VectorInt3 VectorInt3::Zero{0, 0, 0};
inline constexpr VectorInt3 VectorInt3::One{1, 1, 1};
inline constexpr VectorInt3 VectorInt3::Forward{0, 0, 1};
inline constexpr VectorInt3 VectorInt3::Backward{0, 0, -1};
inline constexpr VectorInt3 VectorInt3::Up{0, 1, 0};
inline constexpr VectorInt3 VectorInt3::Down{0, -1, 0};
inline constexpr VectorInt3 VectorInt3::Left{-1, 0, 0};
inline constexpr VectorInt3 VectorInt3::Right{1, 0, 0};
inline constexpr VectorInt3 VectorInt3::LeftUp{-1, 1, 0};
inline constexpr VectorInt3 VectorInt3::LeftDown{-1, -1, 0};
inline constexpr VectorInt3 VectorInt3::RightUp{1, 1, 0};
inline constexpr VectorInt3 VectorInt3::RightDown{1, -1, 0};
inline constexpr VectorInt3 VectorInt3::UpForward{0, 1, 1};
inline constexpr VectorInt3 VectorInt3::DownForward{0, -1, 1};
inline constexpr VectorInt3 VectorInt3::UpBackward{0, 1, -1};
inline constexpr VectorInt3 VectorInt3::DownBackward{0, -1, -1};
inline constexpr VectorInt3 VectorInt3::LeftForward{-1, 0, 1};
inline constexpr VectorInt3 VectorInt3::RightForward{1, 0, 1};
inline constexpr VectorInt3 VectorInt3::LeftBackward{-1, 0, -1};
inline constexpr VectorInt3 VectorInt3::RightBackward{1, 0, -1};
inline constexpr VectorInt3 VectorInt3::LeftUpForward{-1, 1, 1};
inline constexpr VectorInt3 VectorInt3::LeftDownForward{-1, -1, 1};
inline constexpr VectorInt3 VectorInt3::RightUpForward{1, 1, 1};
inline constexpr VectorInt3 VectorInt3::RightDownForward{1, -1, 1};
inline constexpr VectorInt3 VectorInt3::LeftUpBackward{-1, 1, -1};
inline constexpr VectorInt3 VectorInt3::LeftDownBackward{-1, -1, -1};
inline constexpr VectorInt3 VectorInt3::RightUpBackward{1, 1, -1};
inline constexpr VectorInt3 VectorInt3::RightDownBackward{1, -1, -1};
inline constexpr VectorInt3 VectorInt3::MaxValue{2147483647, 2147483647, 2147483647};
inline constexpr VectorInt3 VectorInt3::MinValue{-2147483647 - 1, -2147483647 - 1,
                                                 -2147483647 - 1};
inline constexpr std::array<VectorInt3, 4> VectorInt3::FlatDirections{
    VectorInt3{-1, 0, 0}, VectorInt3{1, 0, 0}, VectorInt3{0, 1, 0}, VectorInt3{0, -1, 0}};
inline constexpr std::array<VectorInt3, 8> VectorInt3::FlatDirectionsAround{
    VectorInt3{-1, 1, 0}, VectorInt3{-1, 0, 0}, VectorInt3{-1, -1, 0}, VectorInt3{0, -1, 0},
    VectorInt3{1, -1, 0}, VectorInt3{1, 0, 0},  VectorInt3{1, 1, 0},   VectorInt3{0, 1, 0}};

inline VectorInt3Range VectorInt3::Range(const VectorInt3& start, const VectorInt3& end,
                                         const VectorInt3& step) {
  return VectorInt3Range(start, end, step);
}

// "(3, -1, 0)"
std::string ToString(const VectorInt3& v);
// Each component in a .NET numeric format first: "D2" gives "(03, -01, 00)".
std::string ToString(const VectorInt3& v, std::string_view format);

}  // namespace tc

// For hashed containers. GetHashCode keeps its stored formula, but it folds small grids onto
// a few values (x ^ y << 2 makes (4, 0, 0) and (0, 1, 0) collide), so containers mix all
// three components instead.
template <>
struct std::hash<tc::VectorInt3> {
  size_t operator()(const tc::VectorInt3& v) const noexcept {
    uint64_t h = static_cast<uint32_t>(v.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint32_t>(v.y) * 0xC2B2AE3D27D4EB4Full;
    h ^= static_cast<uint32_t>(v.z) * 0x165667B19E3779F9ull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
};
