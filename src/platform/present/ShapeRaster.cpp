/*
 * Computes the pixels of one sprite shape on the CPU. The colour of a pixel starts as a vertical
 * blend of the definition's two colours, the shape then cuts or recolours it by the distance of
 * the pixel's centre from its outline, and the result is rounded to bytes. Captured pictures skip
 * all of that and are resampled instead. Nothing is kept between calls, so equal arguments give
 * equal pixels.
 */
#include "platform/present/ShapeRaster.h"

#include <algorithm>
#include <cmath>

namespace tc::platform {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Needs e0 and e1 to differ, as their difference is the divisor. The one caller passes -inset and
// inset, with inset above zero.
float SmoothStep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.f - 2.f * t);
}

Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// Signed distance from a point to a rounded rectangle centred at the origin.
float RoundedBox(float px, float py, float hw, float hh, float r) {
  // The absolute values fold the point into one quadrant; q is then its offset from the centre of
  // that corner's circle.
  const float qx = std::fabs(px) - (hw - r);
  const float qy = std::fabs(py) - (hh - r);
  const float ox = std::max(qx, 0.f);
  const float oy = std::max(qy, 0.f);
  // The root counts outside the inner box, the min term inside it. For hw 10, hh 5, r 3 the centre
  // has q = (-7, -2), giving -2 - 3 = -5: five pixels from the nearest edge.
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

// Even-odd test: each edge crossed by a ray towards +x flips the answer. Coordinates are those of
// a unit star with y up.
bool InsideStar(float x, float y) {
  // Five points, the first straight up; inner radius 0.45 of the outer.
  constexpr int kPoints = 10;
  float vx[kPoints];
  float vy[kPoints];
  for (int i = 0; i < kPoints; ++i) {
    const float a = 3.14159265f * 0.5f + static_cast<float>(i) * 3.14159265f / 5.f;
    const float r = i % 2 == 0 ? 1.f : 0.45f;
    vx[i] = r * std::cos(a);
    vy[i] = r * std::sin(a);
  }
  bool inside = false;
  for (int i = 0, j = kPoints - 1; i < kPoints; j = i++) {
    // An edge counts only when its ends lie on different sides of y, so a level edge is skipped
    // and the division never sees zero.
    if ((vy[i] > y) != (vy[j] > y) && x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i]) {
      inside = !inside;
    }
  }
  return inside;
}

// Clamping comes before rounding, so a channel cannot wrap around in the byte. x and y must lie
// inside the picture.
void Put(std::vector<uint8_t>& px, int w, int x, int y, const Color& c) {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
  px[i + 0] = static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255.f));
  px[i + 1] = static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255.f));
  px[i + 2] = static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255.f));
  px[i + 3] = static_cast<uint8_t>(std::lround(Clamp01(c.a) * 255.f));
}

}  // namespace

std::vector<uint8_t> RasterizeShape(const SpriteDef& def, int w, int h, float radius,
                                    float uiScale) {
  // At least one pixel each way, since both sizes are divisors below.
  w = std::max(1, w);
  h = std::max(1, h);
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  if (def.shape == SpriteShape::Picture) {
    // Nearest sample: captured pictures are shown at about their own size.
    if (!def.pixels || def.pixelsWidth <= 0 || def.pixelsHeight <= 0) return px;
    for (int y = 0; y < h; ++y) {
      // Integer scaling: 4 source rows shown on 8 make row 7 read 7 * 4 / 8 = 3, the last one.
      const int sy = std::min(def.pixelsHeight - 1, y * def.pixelsHeight / h);
      for (int x = 0; x < w; ++x) {
        const int sx = std::min(def.pixelsWidth - 1, x * def.pixelsWidth / w);
        const size_t from = (static_cast<size_t>(sy) * static_cast<size_t>(def.pixelsWidth) + static_cast<size_t>(sx)) * 4;
        const size_t to = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        for (size_t c = 0; c < 4; ++c) px[to + c] = (*def.pixels)[from + c];
      }
    }
    return px;
  }
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  const float shortSide = std::min(fw, fh);
  auto measure = [&](float v) { return def.relative ? v * shortSide : v * uiScale; };
  // A radius passed in is already in pixels and is not scaled. The clamp below turns 30 on a 40 ×
  // 20 shape into 10, a pill.
  float r = radius > 0.f ? radius : measure(def.radius);
  r = std::clamp(r, 0.f, shortSide * 0.5f);
  const float border = measure(def.borderWidth);
  // The lower limit keeps the shadow's falloff from having no width.
  const float blur = std::max(0.5f, measure(def.blur));
  const float hw = fw * 0.5f;
  const float hh = fh * 0.5f;

  for (int y = 0; y < h; ++y) {
    const float fy = static_cast<float>(y) + 0.5f;
    const Color fill = Mix(def.top, def.bottom, fy / fh);
    for (int x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x) + 0.5f;
      Color c = fill;
      switch (def.shape) {
        case SpriteShape::Solid:
        case SpriteShape::Gradient:
        case SpriteShape::Glyph:
        case SpriteShape::Picture:
          break;
        case SpriteShape::RoundedRect: {
          const float d = RoundedBox(fx - hw, fy - hh, hw, hh, r);
          // A ramp one pixel wide across the outline: half covered at d = 0, full from d = -0.5
          // inwards.
          const float coverage = Clamp01(0.5f - d);
          if (coverage <= 0.f) {
            c.a = 0.f;
            break;
          }
          if (def.highlight.a > 0.f) {
            // A soft light just inside the upper edge.
            const float band = std::max(1.5f, shortSide * 0.06f);
            // Strongest where the border ends, gone one band further in; `upper` fades it out
            // towards half the height.
            const float inner = Clamp01(1.f - (-d - border) / band);
            const float upper = Clamp01(1.f - fy / (fh * 0.5f));
            const float k = def.highlight.a * inner * upper * (d < -border ? 1.f : 0.f);
            c = Mix(c, {def.highlight.r, def.highlight.g, def.highlight.b, c.a}, k);
          }
          if (border > 0.f && def.border.a > 0.f && def.top.a == 0.f && def.bottom.a == 0.f) {
            // Hollow: only the rim shows (frames and rings around what lies below).
            c = {def.border.r, def.border.g, def.border.b,
                 Clamp01(d + border + 0.5f) * def.border.a * coverage};
            break;
          }
          if (border > 0.f && def.border.a > 0.f) {
            // With a border of 2 this is full at d = -1.5, half at -2 and zero at -2.5, so the
            // inner edge is smoothed like the outer.
            const float k = Clamp01(d + border + 0.5f) * def.border.a;
            c = {c.r + (def.border.r - c.r) * k, c.g + (def.border.g - c.g) * k,
                 c.b + (def.border.b - c.b) * k, c.a};
          }
          c.a *= coverage;
          break;
        }
        case SpriteShape::Ellipse: {
          const float nx = (fx - hw) / hw;
          const float ny = (fy - hh) / hh;
          // The normalised radius scaled by the shorter half axis: an exact distance for a circle,
          // an approximation for a long ellipse.
          const float d = (std::sqrt(nx * nx + ny * ny) - 1.f) * std::min(hw, hh);
          c.a *= Clamp01(0.5f - d);
          break;
        }
        case SpriteShape::EllipseHole: {
          const float nx = (fx - hw) / hw;
          const float ny = (fy - hh) / hh;
          const float d = (std::sqrt(nx * nx + ny * ny) - 1.f) * std::min(hw, hh);
          c.a *= Clamp01(0.5f + d);
          break;
        }
        case SpriteShape::Star: {
          // Four by four samples per pixel for smooth edges.
          int hits = 0;
          for (int sy = 0; sy < 4; ++sy) {
            for (int sx = 0; sx < 4; ++sx) {
              const float sxp =
                  (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.f - hw) / hw;
              const float syp =
                  (hh - (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.f)) / hh;
              // Shifts the star down a little to centre it: its tip lands at about 0.905 and its
              // feet at about -0.818 of the half height.
              if (InsideStar(sxp, syp * 1.05f + 0.05f)) ++hits;
            }
          }
          c.a *= static_cast<float>(hits) / 16.f;
          break;
        }
        case SpriteShape::SoftShadow: {
          const float inset = std::min(blur, shortSide * 0.45f);
          // The box shrinks by the inset and fades over the inset on both sides of its edge, so
          // the shadow reaches zero at the middle of each picture side.
          const float d =
              RoundedBox(fx - hw, fy - hh, hw - inset, hh - inset, std::max(0.f, r - inset * 0.5f));
          c.a *= 1.f - SmoothStep(-inset, inset, d);
          break;
        }
      }
      Put(px, w, x, y, c);
    }
  }
  return px;
}

}  // namespace tc::platform
