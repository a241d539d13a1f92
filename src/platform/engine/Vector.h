#pragma once

namespace tc::platform {

// The engine's float vectors: plain components, no behaviour beyond comparison.
struct Vector2 {
  float x = 0.f;
  float y = 0.f;

  friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector3 {
  float x = 0.f;
  float y = 0.f;
  float z = 0.f;

  friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
};

}  // namespace tc::platform
