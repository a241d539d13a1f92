#pragma once

#include "platform/engine/Archive.h"
#include "platform/engine/Vector.h"

namespace tc {

// A rectangle of the portrait screen's layout in world units (the game camera is fixed, so
// the layout's rectangles are fixed in the world too): its centre and its size. In data:
// {"center": [x, y, z], "size": [w, h]}.
struct ScreenArea {
  platform::Vector3 center;
  platform::Vector2 size;

  void Serialize(platform::Archive& a) { a.Field("center", center).Field("size", size); }
};

}  // namespace tc
