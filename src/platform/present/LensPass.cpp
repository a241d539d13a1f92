/*
 * Magnifies parts of a picture by showing, at each pixel under a glass, one that lies nearer the
 * glass's centre. GlassOf turns the material's parameters into a Glass in pixels, and both
 * LensRegions and ApplyLensPass go through it, so they agree on where a glass lies. A caller takes
 * a rectangle from LensRegions, supplies its pixels and passes both to ApplyLensPass, which picks
 * the glass by the number in the rectangle. Shrink holds the magnification profiles.
 */
#include "platform/present/LensPass.h"

#include <algorithm>
#include <cmath>

namespace tc::platform {

float Material::GetFloat(const std::string& name, float fallback) const {
  const auto it = floats_.find(name);
  return it == floats_.end() ? fallback : it->second;
}

Material::Vec4 Material::GetVector(const std::string& name, Vec4 fallback) const {
  const auto it = vectors_.find(name);
  return it == vectors_.end() ? fallback : it->second;
}

namespace {

// One lens in picture pixels: where it is centred, and for each pixel the point to show.
struct Glass {
  float cx = 0.f;
  float cy = 0.f;
  float rx = 0.f;  // half extents in pixels
  float ry = 0.f;
  bool volume = false;
  float distortion = 1.f;  // volume: magnification at the centre
  float form = 0.f;        // volume: the rim band where magnification eases back to 1
  bool complicated = false;
  // Share of the offset taken away at the centre; 0.25 leaves three quarters of it.
  float amount = 0.f;
  // Up to inner, in radii, the full amount applies; from there it fades to nothing at outer.
  float inner = 0.f;
  float outer = 1.f;
  float reach = 1.f;  // how far out, in radii, the glass changes pixels
};

float SmoothStep(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

std::string Numbered(const char* name, int n) { return std::string(name) + std::to_string(n); }

bool MultipleGlasses(int pass) {
  return pass == static_cast<int>(MagnifierPass::SimpleMultiple) ||
         pass == static_cast<int>(MagnifierPass::ComplicatedMultiple);
}
bool ComplicatedGlasses(int pass) {
  return pass == static_cast<int>(MagnifierPass::ComplicatedSingle) ||
         pass == static_cast<int>(MagnifierPass::ComplicatedMultiple);
}

// False when the pass shows nothing for that glass.
bool GlassOf(const ImagePass& p, int glass, int width, int height, Glass& g) {
  const Material& m = p.material;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  if (m.shader == Material::kGlassVolume) {
    const Material::Vec4 c = m.GetVector("_Center");
    g.volume = true;
    g.cx = c[0] * w;
    // The material measures y from the bottom, the picture from the top: 0.25 in a height of 400
    // gives 300.
    g.cy = (1.f - c[1]) * h;
    // Both half extents come from the height, which keeps the glass round in a wide picture.
    // Radius 2 at height 400 gives 80 pixels.
    g.rx = g.ry = std::max(0.f, m.GetFloat("_Radius")) * kGlassVolumeRadiusUnit * h;
    // The lower limit keeps the division in Shrink finite.
    g.distortion = std::max(0.01f, m.GetFloat("_Distortion", 1.f));
    g.form = std::clamp(m.GetFloat("_Form"), 0.f, 1.f);
    return g.rx >= 1.f && g.distortion != 1.f;
  }
  if (m.shader != Material::kMagnifierGlass) return false;
  g.complicated = ComplicatedGlasses(p.pass);
  const char* amount = g.complicated ? "_ComplicatedAmount" : "_SimpleAmount";
  const char* radial = g.complicated ? "_ComplicatedCenterRadial" : "_SimpleCenterRadial";
  const Material::Vec4 c = m.GetVector(Numbered(radial, glass));
  g.amount = std::clamp(m.GetFloat(Numbered(amount, glass)), 0.f, 0.99f);
  g.cx = c[0] * w;
  g.cy = (1.f - c[1]) * h;
  g.rx = std::abs(c[2]) * w;
  g.ry = std::abs(c[3]) * h;
  if (g.complicated) {
    g.inner = std::max(0.f, m.GetFloat(Numbered("_ComplicatedRadiusInner", glass)));
    g.outer = std::max(g.inner, m.GetFloat(Numbered("_ComplicatedRadiusOuter", glass), 1.f));
    g.reach = g.outer;
  }
  return g.amount > 0.f && g.rx >= 1.f && g.ry >= 1.f && g.reach > 0.f;
}

// The factor by which a pixel's offset from the centre shrinks where the picture is read;
// 1 outside the glass. `e` is the distance from the centre in radii.
float Shrink(const Glass& g, float e) {
  if (g.volume) {
    if (e >= 1.f) return 1.f;
    const float rim = 1.f - g.form;
    // With distortion 2 and form 0.5, e = 0.25 gives magnification 2, while e = 0.75 is halfway
    // through the rim and gives 1.5. The test of form also avoids a division by zero.
    const float magnification =
        e < rim || g.form <= 0.f ? g.distortion : g.distortion + (1.f - g.distortion) * SmoothStep((e - rim) / g.form);
    return 1.f / magnification;
  }
  if (g.complicated) {
    if (e >= g.outer) return 1.f;
    // Equal radii leave no ring to fade over, and are caught here before the division below.
    if (e <= g.inner || g.outer <= g.inner) return 1.f - g.amount;
    return 1.f - g.amount * (1.f - (e - g.inner) / (g.outer - g.inner));
  }
  if (e >= 1.f) return 1.f;
  // Falls off with the square of the distance: amount 0.5 at e = 0.5 leaves 0.625 of the offset,
  // and the rim meets the unchanged picture without a step.
  return 1.f - g.amount * (1.f - e * e);
}

LensRect RegionOf(const Glass& g, int width, int height, int glass) {
  const float ex = g.rx * g.reach;
  const float ey = g.ry * g.reach;
  // Rounds outwards, then cuts to the picture; a glass wholly outside ends up with a width or
  // height of zero.
  const int x0 = std::clamp(static_cast<int>(std::floor(g.cx - ex)), 0, width);
  const int y0 = std::clamp(static_cast<int>(std::floor(g.cy - ey)), 0, height);
  const int x1 = std::clamp(static_cast<int>(std::ceil(g.cx + ex)), 0, width);
  const int y1 = std::clamp(static_cast<int>(std::ceil(g.cy + ey)), 0, height);
  return {x0, y0, x1 - x0, y1 - y0, glass};
}

}  // namespace

std::vector<LensRect> LensRegions(const ImagePass& pass, int width, int height) {
  std::vector<LensRect> out;
  if (width <= 0 || height <= 0) return out;
  std::vector<int> glasses;
  if (pass.material.shader == Material::kGlassVolume) {
    glasses = {0};
  } else if (MultipleGlasses(pass.pass)) {
    for (int n = 1; n <= kMagnifierGlasses; ++n) glasses.push_back(n);
  } else {
    glasses = {std::clamp(static_cast<int>(std::lround(pass.material.GetFloat("_Glass", 1.f))), 1, kMagnifierGlasses)};
  }
  for (int n : glasses) {
    Glass g;
    if (!GlassOf(pass, n, width, height, g)) continue;
    const LensRect r = RegionOf(g, width, height, n);
    if (r.w > 0 && r.h > 0) out.push_back(r);
  }
  return out;
}

void ApplyLensPass(const ImagePass& pass, const LensRect& region, int width, int height,
                   std::vector<uint8_t>& rgba) {
  Glass g;
  if (region.w <= 0 || region.h <= 0) return;
  if (rgba.size() < static_cast<size_t>(region.w) * static_cast<size_t>(region.h) * 4) return;
  if (!GlassOf(pass, region.glass, width, height, g)) return;
  // Pixels are read from a copy, because the loop overwrites ones that later pixels still need.
  const std::vector<uint8_t> source = rgba;
  for (int y = 0; y < region.h; ++y) {
    const float py = static_cast<float>(region.y + y) + 0.5f;
    const float dy = py - g.cy;
    // Only the row's stretch inside the glass can change.
    const float left = g.reach * g.reach - (dy / g.ry) * (dy / g.ry);
    if (left <= 0.f) continue;
    // The ellipse solved for dx in this row: with reach 1 and dy at half of ry, left is 0.75 and
    // half is about 0.87 of rx.
    const float half = g.rx * std::sqrt(left);
    const float from = g.cx - half - static_cast<float>(region.x) - 0.5f;
    const int x0 = std::max(0, static_cast<int>(std::floor(from)));
    const int x1 = std::min(region.w - 1, static_cast<int>(std::ceil(from + 2.f * half)));
    for (int x = x0; x <= x1; ++x) {
      const float px = static_cast<float>(region.x + x) + 0.5f;
      const float dx = px - g.cx;
      const float e = std::sqrt((dx / g.rx) * (dx / g.rx) + (dy / g.ry) * (dy / g.ry));
      const float k = Shrink(g, e);
      if (k == 1.f) continue;
      // Takes the one pixel under the shrunken offset, without blending: centre 100, pixel centre
      // 139.5 and k = 0.5 give 119.75, so picture column 119. The clamp is needed because the
      // buffer holds nothing beyond the region.
      const int sx = std::clamp(static_cast<int>(std::floor(g.cx + dx * k)) - region.x, 0, region.w - 1);
      const int sy = std::clamp(static_cast<int>(std::floor(g.cy + dy * k)) - region.y, 0, region.h - 1);
      const size_t to = (static_cast<size_t>(y) * static_cast<size_t>(region.w) + static_cast<size_t>(x)) * 4;
      const size_t from = (static_cast<size_t>(sy) * static_cast<size_t>(region.w) + static_cast<size_t>(sx)) * 4;
      std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), 4, rgba.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
}

}  // namespace tc::platform
