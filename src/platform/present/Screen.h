#pragma once

#include "platform/engine/Vector.h"

namespace tc::platform {

class Camera;

// The game area in pixels: the letterboxed viewport of the window, or the whole headless
// frame. Screen positions have their origin at the bottom left, y up; the presenter sets the
// size every frame.
struct Screen {
  static constexpr int kDesignWidth = 540;
  static constexpr int kDesignHeight = 960;

  static inline int width = kDesignWidth;
  static inline int height = kDesignHeight;

  // Output pixels per pixel of the 540 × 960 design.
  static float Scale() { return static_cast<float>(height) / static_cast<float>(kDesignHeight); }
  static void Reset() {
    width = kDesignWidth;
    height = kDesignHeight;
  }
};

// The orthographic projection of a camera onto the screen.
float PixelsPerUnit(const Camera& camera);
Vector2 WorldToScreenPoint(const Camera& camera, Vector3 world);
// z is left at the camera's plane distance 0.
Vector3 ScreenToWorldPoint(const Camera& camera, Vector2 screen);
// Half the width the camera shows, in world units.
float HalfWidth(const Camera& camera);

}  // namespace tc::platform
