#pragma once

#include <cstdint>
#include <vector>

namespace tc::platform {

// A colour grading ready to apply: a table per channel and a saturation (1 leaves colours,
// 0 makes grey). Plain data, so a frame's draw list can carry it to the renderer.
struct GradingTable {
  uint8_t channels[3][256] = {};
  float saturation = 1.f;

  // Grades RGBA pixels in place; alpha is left as it is.
  void Apply(std::vector<uint8_t>& rgba) const;
};

}  // namespace tc::platform
