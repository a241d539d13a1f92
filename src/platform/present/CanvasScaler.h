#pragma once

#include <cstdint>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace tc::platform {

class Archive;
class Camera;

// How a root canvas on its object scales with the screen, and the camera it is drawn for.
// Match width or height blends the two scales logarithmically (0: the width, 1: the height);
// Expand takes the smaller, so the whole reference resolution always shows; Shrink the larger.
// A root canvas without a scaler expands.
enum class ScreenMatchMode : uint8_t { MatchWidthOrHeight, Expand, Shrink };
std::string_view ToString(ScreenMatchMode m);
bool EnumFromName(std::string_view name, ScreenMatchMode& m);

class CanvasScaler : public Component {
 public:
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 1.f;
  // The camera the canvas is drawn for; may be null.
  Camera* worldCamera = nullptr;

  // Screen pixels per canvas unit for a screen of that size.
  float ScaleFor(Vector2 reference, float screenWidth, float screenHeight) const;
  void Serialize(Archive& a) override;
};

}  // namespace tc::platform
