#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace tc {

// Writable access to one component of an integer vector by index. The vector's own checked
// read (operator[] const) and write (SetAt) decide what an unknown index does.
template <class V>
class VectorComponent {
 public:
  VectorComponent(V& v, int index) : v_(v), index_(index) {}
  operator int32_t() const { return std::as_const(v_)[index_]; }
  VectorComponent& operator=(int32_t value) {
    v_.SetAt(index_, value);
    return *this;
  }

 private:
  V& v_;
  int index_;
};

// A vector's Equals against a value of any type: true only for the same type comparing equal.
template <class Self, class T>
constexpr bool SameTypeEquals(const Self& self, const T& other) {
  if constexpr (std::is_same_v<Self, T>) {
    return self == other;
  } else {
    return false;
  }
}

}  // namespace tc
