/*
 * Maps between world units and screen pixels for an orthographic camera whose position sits at the
 * centre of the screen; the conversions all scale by PixelsPerUnit.
 */
#include "platform/present/Screen.h"

#include <algorithm>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"

namespace tc::platform {

float PixelsPerUnit(const Camera& camera) {
  // The floor keeps the divisor above zero. A screen 960 pixels high at size 5 gives 96 pixels per
  // unit.
  const float size = std::max(1e-4f, camera.orthographicSize);
  return static_cast<float>(Screen::height) / (2.f * size);
}

float HalfWidth(const Camera& camera) {
  return static_cast<float>(Screen::width) * 0.5f / PixelsPerUnit(camera);
}

Vector2 WorldToScreenPoint(const Camera& camera, Vector3 world) {
  const Vector3 c = camera.GetTransform().Position();
  const float ppu = PixelsPerUnit(camera);
  return {static_cast<float>(Screen::width) * 0.5f + (world.x - c.x) * ppu,
          static_cast<float>(Screen::height) * 0.5f + (world.y - c.y) * ppu};
}

Vector3 ScreenToWorldPoint(const Camera& camera, Vector2 screen) {
  const Vector3 c = camera.GetTransform().Position();
  const float ppu = PixelsPerUnit(camera);
  return {c.x + (screen.x - static_cast<float>(Screen::width) * 0.5f) / ppu,
          c.y + (screen.y - static_cast<float>(Screen::height) * 0.5f) / ppu, 0.f};
}

}  // namespace tc::platform
