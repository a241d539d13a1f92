#pragma once

#include "platform/engine/Vector.h"

namespace tc::platform {

class Camera;

// A rectangle of the screen in pixels, origin at the bottom left, y up.
struct ScreenArea {
  float x = 0.f;
  float y = 0.f;
  float width = 0.f;
  float height = 0.f;
  float yMin() const { return y; }
  float yMax() const { return y + height; }
  friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// The game area in pixels: the letterboxed viewport of the window, or the whole headless
// frame. Screen positions have their origin at the bottom left, y up; the presenter sets the
// size every frame.
struct Screen {
  static constexpr int kDesignWidth = 540;
  static constexpr int kDesignHeight = 960;

  static inline int width = kDesignWidth;
  static inline int height = kDesignHeight;
  // The output a run draws into when nothing else says: a headless frame, a picture.
  static inline int outputWidth = kDesignWidth;
  static inline int outputHeight = kDesignHeight;
  // The game area fills the whole output, as on a phone, instead of a letterboxed 540 × 960.
  static inline bool fillOutput = false;
  // The part of the game area clear of notches and rounded corners; none set: all of it.
  static inline ScreenArea safeAreaOverride{};
  static inline bool hasSafeArea = false;

  static ScreenArea SafeArea() {
    if (hasSafeArea) return safeAreaOverride;
    return {0.f, 0.f, static_cast<float>(width), static_cast<float>(height)};
  }
  static void SetSafeArea(ScreenArea area) {
    safeAreaOverride = area;
    hasSafeArea = true;
  }

  // Output pixels per pixel of the 540 × 960 design.
  static float Scale() {
    const float w = static_cast<float>(width) / static_cast<float>(kDesignWidth);
    const float h = static_cast<float>(height) / static_cast<float>(kDesignHeight);
    return w < h ? w : h;
  }
  // The orthographic size that keeps the design's width in view: a screen narrower than the
  // design shows more above and below rather than less at the sides.
  static float SizeKeepingDesignWidth(float designSize) {
    if (width <= 0 || height <= 0) return designSize;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float design = static_cast<float>(kDesignWidth) / static_cast<float>(kDesignHeight);
    return aspect < design ? designSize * design / aspect : designSize;
  }
  static void Reset() {
    width = kDesignWidth;
    height = kDesignHeight;
    outputWidth = kDesignWidth;
    outputHeight = kDesignHeight;
    fillOutput = false;
    hasSafeArea = false;
    safeAreaOverride = {};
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
