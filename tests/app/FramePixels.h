#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/present/IRenderer.h"
#include "platform/present/Pixels.h"
#include "platform/present/Presenter.h"
#include "platform/present/SdlRenderer.h"

namespace tc::testing {

using platform::testing::Pixels;
using platform::testing::Rgba;

// What the presenter's engine shows now, drawn in software at the portrait size; the presenter
// goes back to `previous`. With a name the picture is also kept beside the other test output,
// for a look when a check fails.
inline Pixels DrawFrame(platform::Presenter& presenter, platform::IRenderer& previous,
                        const std::string& keepAs = "") {
  auto sdl = platform::SdlRenderer::Offscreen(540, 960);
  if (!sdl) return {};
  presenter.SetRenderer(sdl.get());
  presenter.DrawNow();
  presenter.SetRenderer(&previous);
  std::vector<uint8_t> rgba;
  int width = 0;
  int height = 0;
  if (!sdl->ReadPixels(rgba, width, height)) return {};
  if (!keepAs.empty()) sdl->SavePng(::testing::TempDir() + keepAs + ".png");
  return Pixels(std::move(rgba), width, height);
}

inline bool Gold(const Rgba& p) { return p.r > 220 && p.g > 170 && p.g < 230 && p.b < 110; }
inline bool Light(const Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; }

}  // namespace tc::testing
