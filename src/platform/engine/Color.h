/*
 * A plain aggregate of four floats with named constants usable in constant expressions; nothing
 * here clamps a channel.
 */
#pragma once

namespace tc::platform {

// An RGBA colour with channels from 0 to 1.
struct Color {
  float r = 0.f;
  float g = 0.f;
  float b = 0.f;
  // Opaque by default, so a default Color equals Black() and not Clear(), whose alpha is 0.
  float a = 1.f;

  static constexpr Color White() { return {1.f, 1.f, 1.f, 1.f}; }
  static constexpr Color Black() { return {0.f, 0.f, 0.f, 1.f}; }
  static constexpr Color Clear() { return {0.f, 0.f, 0.f, 0.f}; }
  static constexpr Color Blue() { return {0.f, 0.f, 1.f, 1.f}; }
  static constexpr Color Red() { return {1.f, 0.f, 0.f, 1.f}; }
  static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.f}; }

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace tc::platform
