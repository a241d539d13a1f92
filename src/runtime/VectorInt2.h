#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/engine/Vector.h"
#include "runtime/Direction.h"
#include "runtime/MathUtils.h"
#include "runtime/VectorInt3.h"

namespace tc {

class VectorInt2Range;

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
  class Component {
   public:
    operator int32_t() const { return std::as_const(v_)[index_]; }
    Component& operator=(int32_t value) {
      v_.SetAt(index_, value);
      return *this;
    }

   private:
    friend struct VectorInt2;
    Component(VectorInt2& v, int index) : v_(v), index_(index) {}
    VectorInt2& v_;
    int index_;
  };
  Component operator[](int index) { return Component(*this, index); }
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
    if constexpr (std::is_same_v<T, VectorInt2>) {
      return *this == other;
    } else {
      return false;
    }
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

// The lazy sequence of VectorInt2::Range; arguments captured when it is made.
class VectorInt2Range {
 public:
  class Iterator {
   public:
    using value_type = VectorInt2;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    Iterator() = default;
    const VectorInt2& operator*() const { return cell_; }
    const VectorInt2* operator->() const { return &cell_; }
    Iterator& operator++() {
      cell_.y = MathUtils::WrapAdd(cell_.y, step_.y);
      Settle();
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.done_ == b.done_ && (a.done_ || a.cell_ == b.cell_);
    }
    friend bool operator==(const Iterator& it, std::default_sentinel_t) { return it.done_; }

   private:
    friend class VectorInt2Range;
    Iterator(const VectorInt2& start, const VectorInt2& end, const VectorInt2& step)
        : start_(start), end_(end), step_(step), cell_(start), done_(false) {
      Settle();
    }
    void Settle() {
      for (;;) {
        if (cell_.x >= end_.x) {
          done_ = true;
          return;
        }
        if (cell_.y < end_.y) return;
        cell_.x = MathUtils::WrapAdd(cell_.x, step_.x);
        cell_.y = start_.y;
      }
    }

    VectorInt2 start_, end_, step_;
    VectorInt2 cell_;
    bool done_ = true;
  };

  VectorInt2Range(const VectorInt2& start, const VectorInt2& end, const VectorInt2& step)
      : start_(start), end_(end), step_(step) {}

  Iterator begin() const { return Iterator(start_, end_, step_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  VectorInt2 start_;
  VectorInt2 end_;
  VectorInt2 step_;
};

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
