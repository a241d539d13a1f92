/*
 * Holds a float width, height and depth that map by position to x, y and z of the engine's
 * vectors.
 */
#pragma once

#include "platform/engine/Vector.h"

namespace tc {

// A float extent. Interchangeable with the engine's float 3D vector.
struct Size3 {
  float width = 0.f;
  float height = 0.f;
  float depth = 0.f;

  constexpr Size3() = default;
  constexpr Size3(float width_, float height_, float depth_)
      : width(width_), height(height_), depth(depth_) {}
  constexpr Size3(const platform::Vector3& v) : width(v.x), height(v.y), depth(v.z) {}
  // Explicit because the depth is made up: (3, 4) becomes (3, 4, 0).
  explicit constexpr Size3(const platform::Vector2& v) : width(v.x), height(v.y), depth(0.f) {}

  constexpr operator platform::Vector3() const { return {width, height, depth}; }
  // Explicit because the depth is lost.
  explicit constexpr operator platform::Vector2() const { return {width, height}; }
};

}  // namespace tc
