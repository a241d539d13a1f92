#pragma once

#include <cstdint>
#include <vector>

#include "platform/present/Sprites.h"

namespace tc::platform {

// The pixels of a drawn shape at w × h, straight (not premultiplied) RGBA, one byte each in
// memory order R, G, B, A. `radius` is the corner radius in pixels for shapes with a fixed
// one (0: the shape's own, unscaled); `uiScale` scales their borders and blur likewise.
std::vector<uint8_t> RasterizeShape(const SpriteDef& def, int w, int h, float radius,
                                    float uiScale);

}  // namespace tc::platform
