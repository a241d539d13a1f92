#pragma once

#include <cstdint>
#include <string_view>

#include "platform/present/Canvas.h"
#include "platform/present/ObjectRef.h"

namespace tc::platform {

// The shape of a window cut into a HoleShade.
enum class HoleShape : uint8_t { Rect, Round };
std::string_view ToString(HoleShape s);
bool EnumFromName(std::string_view name, HoleShape& s);

// Marks a UI object whose rectangle a HoleShade leaves clear.
class ShadeHole : public Component {
 public:
  HoleShape shape = HoleShape::Rect;
  void Serialize(Archive& a) override;
};

// Darkens its rectangle (the whole screen, stretched) except inside the active holes under
// `holes`: a rectangle stays clear, a round hole shows the ellipse inside its rectangle. As a
// raycast target it catches the taps outside the holes; the holes, drawn above it, take the
// rest.
class HoleShade : public Graphic {
 public:
  ObjectRef holes;

  void Draw(DrawSink& sink, const PixelRect& rect, Color tint, float pixelScale) override;
  void Serialize(Archive& a) override;
};

}  // namespace tc::platform
