/*
 * Fits UI to the physical screen as objects start or are enabled: it moves or insets rectangles by
 * the unsafe bands, picks a canvas scale mode from the aspect ratio and changes canvas sorting.
 * Screen values are in pixels but rectangles use canvas units, so both save-zone components
 * convert through ScreenPixelsToCanvasUnits first. CameraSafeRect works apart from them, with its
 * own fixed rectangle and a list of spawned cameras that it destroys along with itself.
 */
#include "ui/ScreenFit.h"

#include "platform/engine/Archive.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/present/Canvas.h"
#include "platform/present/CanvasScaler.h"
#include "platform/present/Screen.h"

namespace tc {

using platform::Canvas;
using platform::RectTransform;
using platform::Screen;

float ScreenPixelsToCanvasUnits(const platform::Component& on, float pixels) {
  Canvas* canvas = on.GetGameObject().GetComponentInParent<Canvas>(true);
  if (!canvas) return pixels;
  const float scale = canvas->RootCanvas()->ScaleFactor();
  // At a scale of 3, 132 pixels become 44 units. A scale of zero or less returns the pixels
  // unchanged, as having no canvas does, so nothing divides by zero.
  return scale > 0.f ? pixels / scale : pixels;
}

void SaveZoneHandler::Start() {
  rect = GetComponent<RectTransform>();
  if (!rect) return;
  const float top = static_cast<float>(Screen::height) - Screen::SafeArea().yMax();
  // Moves relative to the authored position, so a second run would lower the rectangle again.
  rect->anchoredPosition.y -= ScreenPixelsToCanvasUnits(*this, top);
}

void SaveZoneScaler::Start() {
  rect = GetComponent<RectTransform>();
  if (!rect) return;
  const platform::ScreenArea safe = Screen::SafeArea();
  const float top = ScreenPixelsToCanvasUnits(*this, static_cast<float>(Screen::height) - safe.yMax());
  const float bottom = ScreenPixelsToCanvasUnits(*this, safe.yMin());
  // Replaces both authored vertical offsets and keeps the horizontal ones. The top is negated
  // because the upper offset counts upwards from its anchor, so an inset of 44 is written as -44.
  rect->SetOffsets({rect->OffsetMin().x, bottom}, {rect->OffsetMax().x, -top});
}

void WorldCameraCanvas::Serialize(platform::Archive& a) {
  a.Field("overrideScaleModeForTablets", overrideScaleModeForTablets)
      .Field("overrideScaleModeForIPhoneX", overrideScaleModeForIPhoneX);
}

void WorldCameraCanvas::Awake() {
  if (!GetComponent<Canvas>()) return;
  auto* scaler = GetComponent<platform::CanvasScaler>();
  if (!scaler) {
    scaler = GetGameObject().AddComponent<platform::CanvasScaler>();
    scaler->screenMatchMode = platform::ScreenMatchMode::Expand;
  }
  scaler->worldCamera = platform::Camera::Main();
  if (!overrideScaleModeForTablets) return;
  const float aspect = Screen::height > 0
                           ? static_cast<float>(Screen::width) / static_cast<float>(Screen::height)
                           : 0.f;
  // Width over height: 1536 x 2048 gives 0.75 and expands, while 1125 x 2436 gives about 0.46 and
  // matches a side. A height of zero counts as 0 and also matches.
  scaler->screenMatchMode = aspect > kTabletAspect ? platform::ScreenMatchMode::Expand
                                                   : platform::ScreenMatchMode::MatchWidthOrHeight;
}

platform::Canvas* CanvasOnTop::CanvasOrNull() const {
  return static_cast<Canvas*>(canvas_.Get());
}

void CanvasOnTop::OnEnable() {
  const platform::GameObject* parent = GetGameObject().Parent();
  // The search starts at the parent, so it finds the surrounding canvas and not one on this
  // object.
  Canvas* above = parent ? parent->GetComponentInParent<Canvas>(true) : nullptr;
  auto* canvas = GetGameObject().AddComponent<Canvas>();
  if (!canvas) return;
  canvas->overrideSorting = true;
  if (above) {
    canvas->SetSortingLayerName(above->SortingLayerName());
    canvas->SetSortingOrder(above->SortingOrder() + 1);
  }
  // Remembered so that OnDisable destroys just the canvas added here; the weak reference reads as
  // null if that canvas has already gone.
  canvas_ = platform::WeakRef<platform::Component>(canvas);
}

void CanvasOnTop::OnDisable() {
  if (platform::Component* canvas = canvas_.Get()) platform::Destroy(canvas);
  canvas_.Reset();
}

void ChangeLayerToOverUI::Start() {
  if (auto* canvas = GetComponent<Canvas>()) canvas->SetSortingLayerName(kLayer);
}

bool CameraSafeRect::IsIPhoneX() {
  // Both sides must match exactly, so the same screen turned to 2436 x 1125 does not count.
  return Screen::width == static_cast<int>(kIPhoneXScreen.width) &&
         Screen::height == static_cast<int>(kIPhoneXScreen.height);
}

platform::ScreenArea CameraSafeRect::GetSafeArea() {
  if (IsIPhoneX()) return kIPhoneXSafeArea;
  // The main camera draws the whole game area.
  return {0.f, 0.f, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
}

void CameraSafeRect::AddAdditionalCamera(platform::ScreenArea pixelRect) {
  if (cameraTemplate.Empty()) return;
  platform::GameObject* made = platform::Instantiate(cameraTemplate.Get(), nullptr);
  auto* camera = made ? made->GetComponent<platform::Camera>() : nullptr;
  if (!camera) return;
  additionalCameras_.push_back({platform::WeakRef<platform::Camera>(camera), pixelRect});
}

void CameraSafeRect::OnDestroy() {
  for (auto& added : additionalCameras_) {
    // Destroys the whole spawned object, not just its camera component, and skips cameras that are
    // already gone.
    if (added.camera) platform::Destroy(&added.camera->GetGameObject());
  }
  additionalCameras_.clear();
}

void CameraSafeRect::Serialize(platform::Archive& a) { a.Field("cameraTemplate", cameraTemplate); }

void RegisterScreenFit() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<SaveZoneHandler>("SaveZoneHandler");
  registry.Register<SaveZoneScaler>("SaveZoneScaler");
  registry.Register<WorldCameraCanvas>("WorldCameraCanvas");
  registry.Register<CanvasOnTop>("CanvasOnTop");
  registry.Register<ChangeLayerToOverUI>("ChangeLayerToOverUI");
  registry.Register<CameraSafeRect>("CameraSafeRect");
}

}  // namespace tc
