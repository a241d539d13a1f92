#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Archive.h"
#include "platform/engine/Component.h"

namespace tc::platform {

// A shader and its named parameters, as an image effect hands them to the renderer. The
// renderers know two magnifying shaders: kGlassVolume and kMagnifierGlass.
class Material {
 public:
  static constexpr const char* kGlassVolume = "Magnifier/GlassVolume";
  static constexpr const char* kMagnifierGlass = "Magnifier/MultiGlass";
  using Vec4 = std::array<float, 4>;

  std::string shader;

  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  void SetVector(const std::string& name, Vec4 value) { vectors_[name] = value; }
  float GetFloat(const std::string& name, float fallback = 0.f) const;
  Vec4 GetVector(const std::string& name, Vec4 fallback = {0.f, 0.f, 0.f, 0.f}) const;

  void Serialize(Archive& a) { a.Field("shader", shader); }

 private:
  std::map<std::string, float> floats_;
  std::map<std::string, Vec4> vectors_;
};

// One copy of the camera's world picture through a material: what an effect asked for this
// frame, in the order it asked.
struct ImagePass {
  Material material;
  int pass = 0;
};

// The multi-glass shader's passes.
enum class MagnifierPass : int { SimpleSingle = 0, SimpleMultiple = 1, ComplicatedSingle = 2, ComplicatedMultiple = 3 };

// Base of the camera's picture effects: while enabled on the main camera, the presenter asks
// it for its passes after the world is drawn and before the canvases.
class ImageEffect : public Component {
 public:
  virtual void OnRenderImage(std::vector<ImagePass>& passes) = 0;
  // Whether the device runs picture effects. Ours all do: the SDL renderers (the software one
  // too) read their picture back, the null renderer records the passes. Tests switch it off.
  static bool Supported() { return supported_; }
  static void SetSupported(bool supported) { supported_ = supported; }

 private:
  static inline bool supported_ = true;
};

// The multi-glass shader holds this many glasses; parameter names end in 1..kGlasses.
inline constexpr int kMagnifierGlasses = 8;
// A glass-volume radius of 1 spans this fraction of the picture's height.
inline constexpr float kGlassVolumeRadiusUnit = 0.1f;

// Pixel rectangle of a picture (top-left origin, y down).
struct LensRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int glass = 0;  // the multi-glass shader's glass number; 0 for the glass volume
};

// Where a pass can change pixels inside a picture of `width` × `height`, one rectangle per
// glass; none when it changes nothing. A single multi-glass pass draws the glass numbered by
// the float "_Glass" (1 when absent).
std::vector<LensRect> LensRegions(const ImagePass& pass, int width, int height);
// Runs one pass over `rgba` (RGBA bytes of `region`, row by row), the region lying in a picture
// of `width` × `height`; pixels outside the lens keep their value.
void ApplyLensPass(const ImagePass& pass, const LensRect& region, int width, int height,
                   std::vector<uint8_t>& rgba);

}  // namespace tc::platform
