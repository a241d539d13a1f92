#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/Vector.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Screen.h"

namespace tc {

namespace platform {
class Canvas;
class Camera;
class RectTransform;
}  // namespace platform

// Safe-area pixels in the units of the canvas the object is drawn on.
float ScreenPixelsToCanvasUnits(const platform::Component& on, float pixels);

// Lowers its rectangle by the unsafe band at the top of the screen (a phone's notch).
class SaveZoneHandler : public platform::Component {
 public:
  platform::RectTransform* rect = nullptr;

 protected:
  void Start() override;
};

// Keeps its rectangle clear of the unsafe bands at the top and the bottom of the screen.
class SaveZoneScaler : public platform::Component {
 public:
  platform::RectTransform* rect = nullptr;

 protected:
  void Start() override;
};

// Draws its canvas for the main camera; on tablets the canvas shows all of its reference
// resolution instead of matching one side.
class WorldCameraCanvas : public platform::Component {
 public:
  static constexpr float kTabletAspect = 0.7f;

  bool overrideScaleModeForTablets = false;
  bool overrideScaleModeForIPhoneX = false;  // kept for data; not read

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
};

// Lifts its object one sorting order above the canvas it is drawn on, while enabled.
class CanvasOnTop : public platform::Component {
 public:
  platform::Canvas* CanvasOrNull() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  platform::WeakRef<platform::Component> canvas_;
};

// Puts its canvas on the sorting layer above the windows.
class ChangeLayerToOverUI : public platform::Component {
 public:
  static constexpr const char* kLayer = "ElementsOverUI";

 protected:
  void Start() override;
};

// The safe rectangle of the one phone that reports none, and extra cameras made from a
// template.
class CameraSafeRect : public platform::Component {
 public:
  static constexpr platform::ScreenArea kIPhoneXScreen{0.f, 0.f, 1125.f, 2436.f};
  static constexpr platform::ScreenArea kIPhoneXSafeArea{0.f, 132.f, 1125.f, 2172.f};

  platform::TemplateRef cameraTemplate;

  static bool IsIPhoneX();
  static platform::ScreenArea GetSafeArea();
  void AddAdditionalCamera(platform::ScreenArea pixelRect);
  struct AdditionalCamera {
    platform::WeakRef<platform::Camera> camera;
    platform::ScreenArea pixelRect;
  };
  const std::vector<AdditionalCamera>& AdditionalCameras() const { return additionalCameras_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnDestroy() override;

 private:
  // Our cameras draw the whole screen; the rectangle is kept beside each.
  std::vector<AdditionalCamera> additionalCameras_;
};

void RegisterScreenFit();

}  // namespace tc
