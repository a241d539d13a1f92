#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/present/IRenderer.h"
#include "platform/present/Presenter.h"
#include "platform/present/SdlRenderer.h"

namespace tc::testing {

struct Rgba {
  int r, g, b, a;
};

// One frame drawn in software at the portrait size, read back as pixels; boxes are given from
// the top left of the picture (y down), as an image viewer shows them.
class FramePixels {
 public:
  // Draws what the presenter's engine shows now; the presenter goes back to its null renderer.
  FramePixels(platform::Presenter& presenter, platform::IRenderer& previous,
              const std::string& keepAs = "") {
    auto sdl = platform::SdlRenderer::Offscreen(540, 960);
    if (!sdl) return;
    presenter.SetRenderer(sdl.get());
    presenter.DrawNow();
    presenter.SetRenderer(&previous);
    valid_ = sdl->ReadPixels(pixels_, width_, height_);
    // Kept beside the other test output for a look when a check fails.
    if (valid_ && !keepAs.empty()) sdl->SavePng(::testing::TempDir() + keepAs + ".png");
  }

  bool Valid() const { return valid_; }
  Rgba At(int x, int y) const {
    const uint8_t* p =
        &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
                 4];
    return {p[0], p[1], p[2], p[3]};
  }
  template <class F>
  int Count(int x0, int y0, int x1, int y1, F&& match) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += match(At(x, y)) ? 1 : 0;
    }
    return n;
  }

 private:
  std::vector<uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
  bool valid_ = false;
};

inline bool Gold(const Rgba& p) { return p.r > 220 && p.g > 170 && p.g < 230 && p.b < 110; }
inline bool Light(const Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; }

}  // namespace tc::testing
