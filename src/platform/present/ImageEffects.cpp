/*
 * Works on RGBA bytes in memory: BlurPixels smooths them with repeated box passes, and
 * ColorCorrectionCurves turns its curves into a GradingTable that then grades pixel by pixel.
 * WorldCapture draws nothing itself; it hands a request to one process-wide function, which
 * SetCapturer must have installed before Capture can succeed.
 */
#include "platform/present/ImageEffects.h"

#include <algorithm>
#include <cmath>

namespace tc::platform {

void BlurEffect::Serialize(Archive& a) {
  a.Field("downsample", downsample).Field("blurSize", blurSize).Field("blurIterations", blurIterations);
}

AnimationCurve ColorCorrectionCurves::Identity() {
  return AnimationCurve({Keyframe{0.f, 0.f, 1.f, 1.f}, Keyframe{1.f, 1.f, 1.f, 1.f}});
}

void ColorCorrectionCurves::Serialize(Archive& a) {
  a.Field("red", red).Field("green", green).Field("blue", blue).Field("saturation", saturation);
}

GradingTable ColorCorrectionCurves::Table() const {
  // The curves are read 256 times, not once per pixel.
  GradingTable t;
  const AnimationCurve* curves[3] = {&red, &green, &blue};
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) {
      const float out = curves[c]->Evaluate(static_cast<float>(v) / 255.f);
      // A curve may overshoot 0..1, and the clamp keeps such values from wrapping in the byte; an
      // output of 0.5 becomes 127.5 and is stored as 128.
      t.channels[c][v] = static_cast<uint8_t>(std::lround(std::clamp(out, 0.f, 1.f) * 255.f));
    }
  }
  t.saturation = saturation;
  return t;
}

void ColorCorrectionCurves::Apply(std::vector<uint8_t>& rgba) const { Table().Apply(rgba); }

void GradingTable::Apply(std::vector<uint8_t>& rgba) const {
  const float s = std::clamp(saturation, 0.f, 1.f);
  // Stops before an incomplete last pixel and leaves the fourth byte, alpha, as it was.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    float r = channels[0][rgba[i]], g = channels[1][rgba[i + 1]], b = channels[2][rgba[i + 2]];
    // The weights add up to 1, so grey stays grey at the same level. With saturation 0, table
    // values 200, 100 and 50 give 124.2, and all three channels are stored as 124.
    const float grey = 0.299f * r + 0.587f * g + 0.114f * b;
    r = grey + (r - grey) * s;
    g = grey + (g - grey) * s;
    b = grey + (b - grey) * s;
    rgba[i] = static_cast<uint8_t>(std::lround(std::clamp(r, 0.f, 255.f)));
    rgba[i + 1] = static_cast<uint8_t>(std::lround(std::clamp(g, 0.f, 255.f)));
    rgba[i + 2] = static_cast<uint8_t>(std::lround(std::clamp(b, 0.f, 255.f)));
  }
}

namespace {

// One horizontal or vertical box pass with a running sum.
void BoxPass(std::vector<uint8_t>& px, int w, int h, int radius, bool horizontal) {
  // Sums read this untouched copy, since px already holds averages behind the current position.
  std::vector<uint8_t> src = px;
  const int n = horizontal ? w : h;
  const int lines = horizontal ? h : w;
  for (int line = 0; line < lines; ++line) {
    auto at = [&](int k) -> size_t {
      const int x = horizontal ? k : line;
      const int y = horizontal ? line : k;
      return (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    };
    int sum[4] = {0, 0, 0, 0};
    // Past either end the edge pixel counts again. With radius 1 and values 10, 20, 30 the first
    // sum is 10 + 10 + 20 = 40, stored as 13; dropping 10 and taking in 30 gives 60, stored as 20.
    for (int k = -radius; k <= radius; ++k) {
      const size_t p = at(std::clamp(k, 0, n - 1));
      for (int c = 0; c < 4; ++c) sum[c] += src[p + static_cast<size_t>(c)];
    }
    const int span = 2 * radius + 1;
    for (int k = 0; k < n; ++k) {
      const size_t p = at(k);
      for (int c = 0; c < 4; ++c) px[p + static_cast<size_t>(c)] = static_cast<uint8_t>(sum[c] / span);
      const size_t out = at(std::clamp(k - radius, 0, n - 1));
      const size_t in = at(std::clamp(k + radius + 1, 0, n - 1));
      for (int c = 0; c < 4; ++c) sum[c] += src[in + static_cast<size_t>(c)] - src[out + static_cast<size_t>(c)];
    }
  }
}

}  // namespace

void BlurPixels(std::vector<uint8_t>& rgba, int width, int height, int downsample, float size, int iterations) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return;
  // A larger downsample widens the box and leaves the picture's size alone: size 3 with downsample
  // 2 gives radius 6.
  const int radius = std::max(1, static_cast<int>(std::lround(size * static_cast<float>(std::max(1, downsample)))));
  for (int i = 0; i < std::max(1, iterations); ++i) {
    BoxPass(rgba, width, height, radius, true);
    BoxPass(rgba, width, height, radius, false);
  }
}

namespace {
WorldCapture::Capturer& CurrentCapturer() {
  static WorldCapture::Capturer capturer;
  return capturer;
}
}  // namespace

void WorldCapture::SetCapturer(Capturer capturer) { CurrentCapturer() = std::move(capturer); }
bool WorldCapture::HasCapturer() { return static_cast<bool>(CurrentCapturer()); }
bool WorldCapture::Capture(const CaptureRequest& request) {
  const Capturer& c = CurrentCapturer();
  return c ? c(request) : false;
}

}  // namespace tc::platform
