#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "gameplay/profile/ConditionDesc.h"
#include "gameplay/story/MapEvents.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "runtime/ConditionBase.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

namespace platform {
class Camera;
class ScrollRect;
class Animator;
class RectTransform;
}  // namespace platform

// A scrollable stretch of the map, with the scene object that shows it (optional).
struct LocationBound {
  platform::Vector2 center;
  platform::Vector2 size;
  platform::ObjectRef object;
  MapBox Box() const { return {center, {size.x / 2.f, size.y / 2.f}}; }
  void Serialize(platform::Archive& a) {
    a.Field("center", center).Field("size", size).Field("object", object);
  }
};

// The root of a location scene: which stretch of the map may be scrolled (it grows as door
// conditions come true), the curves that lift and zoom the camera, and the counted show and
// hide of the whole map.
class Location : public platform::Component {
 public:
  std::vector<ConditionDesc> conditionsDesc;
  LocationBound defaultBound;
  std::vector<LocationBound> bounds;
  std::optional<LocationBound> cameraBounds;
  std::optional<platform::AnimationCurve> cameraPositionY;
  std::optional<platform::AnimationCurve> cameraSize;

  Location();
  ~Location() override;

  // The bound's index in force: -1 for the default one.
  int32_t CurrentBoundIndex() const { return currentIndex_; }
  const MapBox& CurrentBound() const { return currentBound_; }
  int32_t DisabledRequests() const { return disabledRequest_; }

  // Checks the data rules: a bound per door condition, each with a width and a height.
  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void ValidateScrollSettings();
  void OnToggleLocation(const EvToggleLocation& ev);
  void OnCheatsChanged(const EvCheatsChanged& ev);
  void OnSyncLocationScrollSettings(SyncLocationScrollSettings& request);
  void SetBoundActive(const LocationBound& bound, bool active);

  std::vector<std::unique_ptr<ConditionBase>> conditions_;
  MapBox currentBound_;
  MapBox cameraBoundsBox_;
  int32_t currentIndex_ = -1;
  int32_t disabledRequest_ = 0;
  bool choosing_ = false;
};

// Turns the scroll view's normalised position into the map camera's position and carries out
// every programmatic scroll.
class LocationScroller : public platform::Component {
 public:
  static constexpr float SCROLL_CHANGE_THRESHOLD = 1e-5f;

  float elasticity = 0.6f;
  BoolEvent toggleScroll;
  float locationDefaulCameraSize = 5.12f;
  platform::ObjectRef content;

  float MinCameraX() const { return minCameraX_; }
  float MaxCameraX() const { return maxCameraX_; }
  float CameraHalfWidth() const { return cameraHalfWidth_; }
  bool Initialized() const { return initialized_; }
  int32_t DisableRequests() const { return disableRequest_; }

  // The scroll view's value-changed event (bound in data).
  void OnScrollChanged(platform::Vector2 value);

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Setup();
  void SetupCamera(float s);
  void SetScroll(float s);
  void ScrollToPosition(float x, float pivot);
  platform::Camera* MainCamera() const;

  void OnToggleLocationScroll(const EvToggleLocationScroll& ev);
  void OnSetLocationScrollToMarker(const EvSetLocationScrollToMarker& ev);
  void OnLocationScrollSettingsChanged(const EvLocationScrollSettingsChanged& ev);
  void OnSetLocationScrollByTransform(const EvSetLocationScrollByTransform& ev);
  void OnSetLocationScroll(const EvSetLocationScroll& ev);
  void OnSyncLocationScroll(SyncLocationScroll& request);

  float minCameraX_ = 0.f;
  float maxCameraX_ = 0.f;
  float cameraHalfWidth_ = 0.f;
  int32_t disableRequest_ = 0;
  float lastUsedScrollValue_ = std::numeric_limits<float>::lowest();
  float lastUsedCameraPosition_ = 0.f;
  std::optional<MapBox> cameraBoundsOrNull_;
  std::optional<platform::AnimationCurve> cameraPositionYOrNull_;
  std::optional<platform::AnimationCurve> cameraSizeOrNull_;
  bool initialized_ = false;
  platform::WeakRef<platform::GameObject> mainCamera_;
  platform::ScrollRect* scrollRect_ = nullptr;
  float fallbackScroll_ = 0.f;
};

// Sizes the scroll view's content so that the scroll range matches the map's width.
class LocationScrollContent : public platform::Component {
 public:
  int32_t targetScreenHeight = 1920;
  void UpdateScroll(const MapBox& bounds);
  void Serialize(platform::Archive& a) override {
    a.Field("targetScreenHeight", targetScreenHeight);
  }
};

// A door of the map: its animator's "Open".
class Door : public platform::Component {
 public:
  platform::ObjectRef doorAnimator;
  void IsActive(bool open);
  void Serialize(platform::Archive& a) override { a.Field("doorAnimator", doorAnimator); }
};

}  // namespace tc
