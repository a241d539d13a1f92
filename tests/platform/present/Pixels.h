#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tc::platform::testing {

struct Rgba {
  int r, g, b, a;
};

// A picture's RGBA bytes row by row from the top left (y down), as an image viewer shows it.
class Pixels {
 public:
  Pixels() = default;
  Pixels(std::vector<uint8_t> rgba, int width, int height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}

  bool Valid() const { return width_ > 0 && height_ > 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgba At(int x, int y) const {
    const uint8_t* p =
        &rgba_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Pixels in a box that `match` accepts.
  template <class F>
  int Count(int x0, int y0, int x1, int y1, F&& match) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += match(At(x, y)) ? 1 : 0;
    }
    return n;
  }

 private:
  std::vector<uint8_t> rgba_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace tc::platform::testing
