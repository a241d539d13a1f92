#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <ranges>
#include <vector>

#include "platform/engine/Random.h"

namespace tc {

// Array and list helpers. Arrays and lists are std::vector; the removals work in place and
// say whether they removed anything.
class ArrayExtensions {
 public:
  // The element at floor(r * size) for r drawn from the engine's random value in [0, 1]; the
  // last one when r is 1. The array must not be empty.
  template <class C>
  static auto& Random(C& array) {
    const size_t n = std::size(array);
    const float r = platform::Random::Current().Value();
    size_t index = static_cast<size_t>(r * static_cast<float>(n));
    if (index >= n) index = n - 1;
    return array[index];
  }

  // Removes the first element equal to item.
  template <class T>
  static bool Remove(std::vector<T>& array, const T& item) {
    for (auto it = array.begin(); it != array.end(); ++it) {
      if (*it == item) {
        array.erase(it);
        return true;
      }
    }
    return false;
  }

  // An index outside the array removes nothing.
  template <class T>
  static bool RemoveAt(std::vector<T>& array, int index) {
    if (index < 0 || static_cast<size_t>(index) >= array.size()) return false;
    array.erase(array.begin() + index);
    return true;
  }

  template <class C>
  static bool IsNullOrEmpty(const C* collection) {
    return collection == nullptr || std::empty(*collection);
  }
  template <class C>
  static bool IsNullOrEmpty(const C& collection) {
    return std::empty(collection);
  }

  // Walks source in order; true at the first element e with comparer(e, value).
  template <class R, class T, class Eq = std::equal_to<>>
  static bool ContainsValue(const R& source, const T& value, Eq comparer = {}) {
    for (const auto& e : source) {
      if (comparer(e, value)) return true;
    }
    return false;
  }

  // Appends value unless the list already holds an equal one; true when it was appended.
  template <class T, class Eq = std::equal_to<>>
  static bool AddDistinct(std::vector<T>& list, const T& value, Eq comparer = {}) {
    if (ContainsValue(list, value, comparer)) return false;
    list.push_back(value);
    return true;
  }

  // AddDistinct for every value (all of them, in order); true only when each was appended.
  template <class T, class R, class Eq = std::equal_to<>>
  static bool AddRangeDistinct(std::vector<T>& list, const R& values, Eq comparer = {}) {
    bool all = true;
    for (const auto& v : values) all = AddDistinct(list, static_cast<const T&>(v), comparer) && all;
    return all;
  }

  // Position of the first element the predicate accepts; -1 when none.
  template <class R, class Pred>
  static int IndexOf(const R& collection, Pred predicate) {
    int i = 0;
    for (const auto& e : collection) {
      if (predicate(e)) return i;
      ++i;
    }
    return -1;
  }

  // Position of the first element e with comparer(e, value); -1 when none.
  template <class R, class T, class Eq>
  static int IndexOf(const R& list, const T& value, Eq comparer) {
    return IndexOf(list, [&](const auto& e) { return comparer(e, value); });
  }
};

}  // namespace tc
