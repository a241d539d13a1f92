#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tc {

class ListExtensions {
 public:
  template <class L>
  static void Swap(L& list, size_t index1, size_t index2) {
    using std::swap;
    swap(list[index1], list[index2]);
  }

  // Appends copies of defaultValue until the list holds size elements; a longer list is left
  // as it is.
  template <class T>
  static void Fullfill(std::vector<T>& list, size_t size, const T& defaultValue) {
    while (list.size() < size) list.push_back(defaultValue);
  }
};

}  // namespace tc
