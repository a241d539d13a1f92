#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Component.h"
#include "platform/present/Grading.h"

namespace tc::platform {

class Camera;

// A blur over the camera's picture, used when the picture is captured.
class BlurEffect : public Component {
 public:
  int downsample = 1;
  float blurSize = 3.f;
  int blurIterations = 1;
  void Serialize(Archive& a) override;
};

// Grading of the camera's picture: a curve per channel (input 0..1 to output 0..1) and a
// saturation (1 leaves colours, 0 makes grey).
class ColorCorrectionCurves : public Component {
 public:
  AnimationCurve red = Identity();
  AnimationCurve green = Identity();
  AnimationCurve blue = Identity();
  float saturation = 1.f;

  static AnimationCurve Identity();
  GradingTable Table() const;
  // Grades RGBA pixels in place.
  void Apply(std::vector<uint8_t>& rgba) const;
  void Serialize(Archive& a) override;
};

// Box blur of RGBA pixels in place: `iterations` passes of radius `size` at 1/`downsample`.
void BlurPixels(std::vector<uint8_t>& rgba, int width, int height, int downsample, float size, int iterations);

// A picture of the world as a camera sees it, without the objects of one layer, registered as
// a sprite. The renderer that can draw offscreen installs the capturer; without one there is
// no picture.
struct CaptureRequest {
  Camera* camera = nullptr;
  int width = 0;
  int height = 0;
  bool blur = false;
  int downsample = 1;
  float blurSize = 3.f;
  int blurIterations = 1;
  std::string excludedLayer;
  std::string spriteName;  // the sprite the picture is stored as
};
class WorldCapture {
 public:
  using Capturer = std::function<bool(const CaptureRequest&)>;
  static void SetCapturer(Capturer capturer);
  static bool HasCapturer();
  // False when nothing could be captured.
  static bool Capture(const CaptureRequest& request);
};

}  // namespace tc::platform

namespace tc::platform {
// Captures through a software renderer of the picture's size: the world of the camera, blurred
// when asked, graded by the camera's colour correction while it is enabled.
void InstallSoftwareWorldCapture();
}  // namespace tc::platform
