#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tc::platform {

// Enumerations written by name in data: one list of names in value order serves both ways.
template <class E, size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, E value) {
  const auto i = static_cast<size_t>(value);
  return i < N ? names[i] : std::string_view();
}

template <class E, size_t N>
bool FromName(const std::array<std::string_view, N>& names, std::string_view name, E& out) {
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == name) {
      out = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// The enabled components of a kind, in the order they were enabled; the drawing and hit
// testing walk these instead of the whole scene.
template <class T>
std::vector<T*>& LiveList() {
  static std::vector<T*> list;
  return list;
}

// Increases with every call: ties in drawing order go to what was enabled later.
uint64_t NextEnableSequence();

}  // namespace tc::platform
