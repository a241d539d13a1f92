#pragma once

#include <cstdint>

#include "runtime/VectorInt2.h"
#include "runtime/VectorInt3.h"

namespace tc {

// An integer extent (a tile covers 2 x 2 x 1 cells). Interchangeable with VectorInt3.
struct SizeInt3 {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;

  constexpr SizeInt3() = default;
  constexpr SizeInt3(int32_t width_, int32_t height_, int32_t depth_)
      : width(width_), height(height_), depth(depth_) {}
  constexpr SizeInt3(const VectorInt3& v) : width(v.x), height(v.y), depth(v.z) {}
  explicit constexpr SizeInt3(const VectorInt2& v) : width(v.x), height(v.y), depth(0) {}

  constexpr operator VectorInt3() const { return {width, height, depth}; }
  explicit constexpr operator VectorInt2() const { return {width, height}; }
};

}  // namespace tc
