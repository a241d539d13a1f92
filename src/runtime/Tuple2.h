#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "runtime/Format.h"

namespace tc {

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Pointers, smart pointers and optionals may hold nothing; plain values never do.
template <class T>
bool IsAbsent(const T& item) {
  if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
    return item == nullptr;
  } else if constexpr (IsOptional<T>::value) {
    return !item.has_value();
  } else if constexpr (requires { item == nullptr; }) {
    return item == nullptr;
  } else {
    return false;
  }
}

inline int32_t FoldHash(size_t h) {
  return static_cast<int32_t>(static_cast<uint32_t>(h ^ (static_cast<uint64_t>(h) >> 32)));
}

// An item's own hash code: GetHashCode when it has one, the value of a small integer, its
// std::hash otherwise; 0 for an absent item.
template <class T>
int32_t HashOf(const T& item) {
  if (IsAbsent(item)) return 0;
  if constexpr (IsOptional<T>::value) {
    return HashOf(*item);
  } else if constexpr (requires { { item.GetHashCode() } -> std::convertible_to<int32_t>; }) {
    return item.GetHashCode();
  } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
    return static_cast<int32_t>(item);
  } else {
    return FoldHash(std::hash<T>{}(item));
  }
}

// An item's text form; empty for an absent item.
template <class T>
std::string TextOf(const T& item) {
  if (IsAbsent(item)) return "";
  if constexpr (IsOptional<T>::value) {
    return TextOf(*item);
  } else if constexpr (HasToString<T>) {
    return ToString(item);
  } else if constexpr (std::is_constructible_v<FormatArg, const T&>) {
    return Format("{0}", item);
  } else if constexpr (requires { TextOf(*item); }) {
    return TextOf(*item);
  } else {
    return "";
  }
}

}  // namespace detail

// An immutable pair. No pair at all is std::optional<Tuple2<...>>{}, which compares equal only
// to another absent pair.
template <class T1, class T2>
class Tuple2 {
 public:
  Tuple2(T1 item1, T2 item2) : item1_(std::move(item1)), item2_(std::move(item2)) {}

  const T1& Item1() const { return item1_; }
  const T2& Item2() const { return item2_; }

  // Item by item with the items' own equality, and only when the left pair holds both: a
  // pair with an absent item equals nothing, itself included.
  friend bool operator==(const Tuple2& a, const Tuple2& b) {
    if (detail::IsAbsent(a.item1_) || detail::IsAbsent(a.item2_)) return false;
    return a.item1_ == b.item1_ && a.item2_ == b.item2_;
  }

  // True only for a pair of the same item types that compares equal.
  template <class T>
  bool Equals(const T& other) const {
    if constexpr (std::is_same_v<T, Tuple2>) {
      return *this == other;
    } else {
      return false;
    }
  }

  int32_t GetHashCode() const {
    const uint32_t h1 = static_cast<uint32_t>(detail::HashOf(item1_));
    const uint32_t h2 = static_cast<uint32_t>(detail::HashOf(item2_));
    return static_cast<int32_t>(8993u + 23u * h1 + h2);
  }

 private:
  T1 item1_;
  T2 item2_;
};

// "Tuple2(a, b)"
template <class T1, class T2>
std::string ToString(const Tuple2<T1, T2>& pair) {
  return Format("Tuple2({0}, {1})", detail::TextOf(pair.Item1()), detail::TextOf(pair.Item2()));
}

}  // namespace tc
