#pragma once

namespace tc::platform {

// The engine's float vectors: plain components, comparison and the few operations the
// transforms need.
struct Vector2 {
  float x = 0.f;
  float y = 0.f;

  friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vector2 operator*(Vector2 a, float k) { return {a.x * k, a.y * k}; }
  friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
};

// World and local positions; z orders things along the view axis.
struct Vector3 {
  float x = 0.f;
  float y = 0.f;
  float z = 0.f;

  static constexpr Vector3 One() { return {1.f, 1.f, 1.f}; }

  friend constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
  }
  friend constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
  }
  friend constexpr Vector3 operator*(Vector3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
  friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
};

}  // namespace tc::platform
