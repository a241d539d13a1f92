#pragma once

#include <functional>
#include <vector>

#include "gameplay/story/MapEvents.h"
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

struct EvUpdate;

namespace platform {
class BoxCollider2D;
class Camera;
class SpriteRenderer;
}  // namespace platform

// The map's decorations that follow the camera. Each moves, scales or tints only its own
// object.

// A box relative to its object, centre and size.
struct EffectBounds {
  platform::Vector2 center;
  platform::Vector2 size;
  float MinX() const { return center.x - size.x / 2.f; }
  float MaxX() const { return center.x + size.x / 2.f; }
  void Serialize(platform::Archive& a) { a.Field("center", center).Field("size", size); }
};

// What the two limited parallaxes share: the slide between limits set when they wake.
class LimitedParallax : public platform::Component {
 public:
  float lerp = 0.f;

  // How far left the object has slid with the camera at `cameraX`.
  static float Offset(float lerp, float cameraX, float minX, float maxX);
  float MinX() const { return minX_; }
  float MaxX() const { return maxX_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // The camera X range over which the object follows.
  virtual void Limits(float& minX, float& maxX) const = 0;

 private:
  void OnLocationScrollChanged(const EvLocationScrollChanged& ev);
  platform::Vector3 initialPosition_;
  float minX_ = 0.f;
  float maxX_ = 0.f;
};

// A layer that slides left at `lerp` of the camera's speed while the camera is within a view
// width of its bounds, and stands still beyond.
class ParallaxEffect : public LimitedParallax {
 public:
  EffectBounds bounds;
  void Serialize(platform::Archive& a) override;

 protected:
  void Limits(float& minX, float& maxX) const override;
};

// ParallaxEffect for a room's sprite, its limits from the sprite's bounds and the view width
// at the map's reference camera size.
class RoomElementParallax : public LimitedParallax {
 public:
  void Serialize(platform::Archive& a) override { a.Field("lerp", lerp); }

 protected:
  void Limits(float& minX, float& maxX) const override;
};

// A room that starts sliding once the camera passes where it stands, and keeps sliding.
class RoomParallaxEffect : public platform::Component {
 public:
  float lerp = 0.f;
  float width = 1.f;

  static float Offset(float lerp, float width, float cameraX, float initialX);
  void Serialize(platform::Archive& a) override { a.Field("lerp", lerp).Field("width", width); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLocationScrollChanged(const EvLocationScrollChanged& ev);
  platform::Vector3 initialPosition_;
};

// A pin's slight sway as the camera crosses the screen width centred on it.
class PinParallax : public platform::Component {
 public:
  static constexpr float locationCameraMaxOrthographicSize = 5.12f;
  float lerp = 0.05f;
  float maxOffset = 0.5f;

  // The pin's offset to the right with the camera at `cameraX`.
  static float Sway(float lerp, float maxOffset, float cameraX, float minX, float maxX);
  void Serialize(platform::Archive& a) override { a.Field("lerp", lerp).Field("maxOffset", maxOffset); }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Place(float cameraX);
  void OnLocationScrollChanged(const EvLocationScrollChanged& ev);
  platform::Vector3 initialPosition_;
  float minX_ = 0.f;
  float maxX_ = 0.f;
  bool following_ = false;
};

// Keeps an object's size on screen when the camera zooms.
class IgnoreCameraZoom : public platform::Component {
 public:
  static constexpr float kReferenceSize = 5.12f;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Follow(const platform::Camera* camera);
  void OnLocationScrollChanged(const EvLocationScrollChanged& ev);
  platform::Vector3 initialScale_ = platform::Vector3::One();
  float ortSizeInitial_ = kReferenceSize;
  float ortSizeCurrent_ = kReferenceSize;
  bool following_ = false;
};

// What the two wall effects share: the fade of their pictures and the collider that goes with
// them, run once per frame.
class WallFadeBase : public platform::Component {
 public:
  bool reverse = false;
  std::vector<platform::ObjectRef> animations;  // skeletons whose alpha follows
  std::vector<platform::ObjectRef> elements;    // sprites whose colour follows

  // Seconds a fade lasts from `current` to `target` alpha.
  static float FadeDuration(float secondsPerUnit, float current, float target, bool animated);
  // The X range of the own box; false without one.
  bool BoxRange(float& minX, float& maxX) const;

 protected:
  void Awake() override;
  // Starts a fade to `target` that lasts while the state stays `targetState`.
  void StartFade(int targetState, float target, float duration);
  virtual int StateValue() const = 0;
  virtual platform::Color CurrentColor() const = 0;
  virtual void Apply(platform::Color c) = 0;
  void ApplyToParts(platform::Color c);

  platform::BoxCollider2D* box2d_ = nullptr;
  platform::BoxCollider2D* boxOrNull_ = nullptr;
};

// A wall that fades once the camera has passed it completely (out by default, in when
// `reverse`) and back when the camera returns past its other side.
class WallFadeEffect : public WallFadeBase {
 public:
  enum class State : int32_t { None = 0, StateLeft = 1, StateRight = 2 };
  float durationInSec = 0.5f;

  State GetState() const { return state_; }
  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  int StateValue() const override { return static_cast<int>(state_); }
  platform::Color CurrentColor() const override;
  void Apply(platform::Color c) override;

 private:
  void Check(float cameraX, bool animated);
  void OnLocationScrollChanged(const EvLocationScrollChanged& ev);
  platform::SpriteRenderer* sprite_ = nullptr;
  platform::Color fallback_ = platform::Color::White();  // without a sprite
  State state_ = State::None;
};

// A passage overlay, shown while the camera is inside it; tells `isTransitionActive` on every
// camera placement.
class WallTransitionEffect : public WallFadeBase {
 public:
  enum class State : int32_t { None = 0, Active = 1, InActive = 2 };
  BoolEvent isTransitionActive;
  float wallTransitionEffectDuration = 0.75f;

  State GetState() const { return state_; }
  platform::Color GetColor() const { return color_; }
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  int StateValue() const override { return static_cast<int>(state_); }
  platform::Color CurrentColor() const override { return color_; }
  void Apply(platform::Color c) override;

 private:
  void Check(float cameraX, bool animated);
  void OnLocationScrollChanged(const EvLocationScrollChanged& ev);
  platform::Color color_ = platform::Color::White();
  State state_ = State::None;
};

// A wall whose alpha follows the camera across its box, every frame.
class WallFadeEffectByCameraPosition : public platform::Component {
 public:
  // The alpha with the camera at `cameraX`; false for a box without width.
  static bool Alpha(float cameraX, float minX, float maxX, float& alpha);

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Check();
  void OnUpdate(const EvUpdate&);
  platform::BoxCollider2D* box2d_ = nullptr;
  platform::SpriteRenderer* sprite_ = nullptr;
};

void RegisterLocationEffects();

}  // namespace tc
