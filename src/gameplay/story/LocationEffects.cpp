/*
 * Shifts, scales and fades parts of the scene as the main camera travels. The parallax, pin and
 * zoom components remember their starting transform and compute each new one from it, so repeated
 * scroll events don't add up. Two of the wall effects compare the camera's x with a collider's
 * range and start a timed fade when their state changes, sharing the routine in WallFadeBase.
 * WallFadeEffectByCameraPosition works without states: it derives its alpha from the camera on
 * each update event. Starting positions and ranges are taken in Awake or Start, before the first
 * scroll event is handled.
 */
#include "gameplay/story/LocationEffects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/present/EventSystem.h"
#include "platform/present/Renderers.h"
#include "platform/present/Screen.h"
#include "platform/present/Skeleton.h"
#include "runtime/LogUtils.h"
#include "runtime/Ticks.h"

namespace tc {

namespace {

float ScreenAspect() {
  return platform::Screen::height > 0
             ? static_cast<float>(platform::Screen::width) / static_cast<float>(platform::Screen::height)
             : 1.f;
}

float CameraXOf(const EvLocationScrollChanged& ev) {
  // An event without a transform counts as a camera at x = 0.
  return ev.mainCameraTransform ? ev.mainCameraTransform->Position().x : 0.f;
}

void SlideLeft(platform::Transform& t, platform::Vector3 initial, float offset) {
  t.SetLocalPosition({initial.x - offset, initial.y, initial.z});
}

// Gives the collider's horizontal extent around its world position. Without a box it returns false
// and leaves both outputs as the caller set them.
bool RangeOf(const platform::BoxCollider2D* box, float& minX, float& maxX) {
  if (!box) return false;
  const float x = box->GetTransform().Position().x + box->offset.x;
  minX = x - box->size.x / 2.f;
  maxX = x + box->size.x / 2.f;
  return true;
}

}  // namespace

// --- Parallax ---

float LimitedParallax::Offset(float lerp, float cameraX, float minX, float maxX) {
  // The shift is zero up to minX, grows by lerp per unit of camera travel and stops growing at
  // maxX. With lerp 0.2 and a range of 0 to 10, a camera at 4 gives 0.8. The inner max keeps
  // std::clamp valid when the limits are crossed, and the shift is then zero.
  return lerp * (std::clamp(cameraX, minX, std::max(minX, maxX)) - minX);
}

void LimitedParallax::Awake() {
  initialPosition_ = GetTransform().LocalPosition();
  // Measured once, while the object is still in its starting place; measuring after a slide would
  // shift the range along with the object.
  Limits(minX_, maxX_);
}

void LimitedParallax::OnEnable() { EventManager::Subscribe<&LimitedParallax::OnLocationScrollChanged>(this); }
void LimitedParallax::OnDisable() { EventManager::Unsubscribe<&LimitedParallax::OnLocationScrollChanged>(this); }

void LimitedParallax::OnLocationScrollChanged(const EvLocationScrollChanged& ev) {
  SlideLeft(GetTransform(), initialPosition_, Offset(lerp, CameraXOf(ev), minX_, maxX_));
}

void ParallaxEffect::Serialize(platform::Archive& a) { a.Field("lerp", lerp).Field("bounds", bounds); }

void ParallaxEffect::Limits(float& minX, float& maxX) const {
  const platform::Camera* camera = platform::Camera::Main();
  const float size = camera ? camera->orthographicSize : PinParallax::locationCameraMaxOrthographicSize;
  // The orthographic size is half the view's height, so this is a full view width: size 5.12 at
  // aspect 0.5625 gives 5.76. The range reaches that far beyond the bounds on both sides.
  const float w = 2.f * size * ScreenAspect();
  const float x = GetTransform().Position().x;
  minX = x + bounds.MinX() - w;
  maxX = x + bounds.MaxX() + w;
}

void RoomElementParallax::Limits(float& minX, float& maxX) const {
  // Based on the constant size, so the range doesn't depend on the camera's zoom at the moment of
  // loading.
  const float w = 2.f * PinParallax::locationCameraMaxOrthographicSize * ScreenAspect();
  minX = maxX = GetTransform().Position().x;
  if (const auto* sprite = GetComponent<platform::SpriteRenderer>()) {
    // A mirrored sprite has a negative scale, which would swap the two ends without the absolute
    // value. With no sprite the range is one view width to each side of the object's position.
    const float half = sprite->size.x * std::abs(GetTransform().LossyScale().x) / 2.f;
    minX -= half;
    maxX += half;
  }
  minX -= w;
  maxX += w;
}

float RoomParallaxEffect::Offset(float lerp, float width, float cameraX, float initialX) {
  if (width <= 0.f) return 0.f;
  // Travel is measured in widths from the starting x and has no upper limit: with lerp 2 and width
  // 8, a camera 4 units past the start gives a shift of 1. A camera to the left of the start gives
  // none.
  return lerp * std::max((cameraX - initialX) / width, 0.f);
}

// Takes the world position, since the camera's x is compared with it and SetPosition writes it
// back; the limited parallax above works with local positions.
void RoomParallaxEffect::Awake() { initialPosition_ = GetTransform().Position(); }
void RoomParallaxEffect::OnEnable() { EventManager::Subscribe<&RoomParallaxEffect::OnLocationScrollChanged>(this); }
void RoomParallaxEffect::OnDisable() { EventManager::Unsubscribe<&RoomParallaxEffect::OnLocationScrollChanged>(this); }

void RoomParallaxEffect::OnLocationScrollChanged(const EvLocationScrollChanged& ev) {
  const float m = Offset(lerp, width, CameraXOf(ev), initialPosition_.x);
  GetTransform().SetPosition({initialPosition_.x - m, initialPosition_.y, initialPosition_.z});
}

// --- Pins ---

float PinParallax::Sway(float lerp, float maxOffset, float cameraX, float minX, float maxX) {
  // An empty range would divide by zero below and break std::clamp's precondition.
  if (maxX <= minX) return 0.f;
  // The camera's place in the range becomes -0.5 to 0.5, so a centred camera gives no sway. With
  // lerp 1, a range of 0 to 10 and a camera at 8 the result is 0.3, which a maxOffset of 0.2 cuts
  // to 0.2. The cap works on the magnitude, so both directions are limited alike.
  const float v = lerp * ((std::clamp(cameraX, minX, maxX) - minX) / (maxX - minX) - 0.5f);
  const float magnitude = std::min(std::abs(v), maxOffset);
  return v < 0.f ? -magnitude : magnitude;
}

void PinParallax::Start() {
  initialPosition_ = GetTransform().LocalPosition();
  const float h = locationCameraMaxOrthographicSize * ScreenAspect();
  const float x = GetTransform().Position().x;
  // The range is centred on the pin and spans one view width, so the pin rests at its starting
  // place when the camera is straight above it.
  minX_ = x - h;
  maxX_ = x + h;
  if (const platform::Camera* camera = platform::Camera::Main()) Place(camera->GetTransform().Position().x);
  // OnDestroy can come for an object whose Start never ran; the flag keeps the unsubscribe paired
  // with the subscribe.
  following_ = true;
  EventManager::Subscribe<&PinParallax::OnLocationScrollChanged>(this);
}

void PinParallax::OnDestroy() {
  if (following_) EventManager::Unsubscribe<&PinParallax::OnLocationScrollChanged>(this);
}

void PinParallax::Place(float cameraX) {
  const float v = Sway(lerp, maxOffset, cameraX, minX_, maxX_);
  GetTransform().SetLocalPosition({initialPosition_.x + v, initialPosition_.y, initialPosition_.z});
}

void PinParallax::OnLocationScrollChanged(const EvLocationScrollChanged& ev) { Place(CameraXOf(ev)); }

void IgnoreCameraZoom::Start() {
  initialScale_ = GetTransform().LocalScale();
  // The starting scale is taken as correct at the reference size, whatever the camera's size is
  // now; Follow then adjusts it at once if the two differ.
  ortSizeInitial_ = ortSizeCurrent_ = kReferenceSize;
  Follow(platform::Camera::Main());
  following_ = true;
  EventManager::Subscribe<&IgnoreCameraZoom::OnLocationScrollChanged>(this);
}

void IgnoreCameraZoom::OnDestroy() {
  if (following_) EventManager::Unsubscribe<&IgnoreCameraZoom::OnLocationScrollChanged>(this);
}

void IgnoreCameraZoom::Follow(const platform::Camera* camera) {
  if (!camera) return;
  const float s = camera->orthographicSize;
  if (s == ortSizeCurrent_) return;
  // The ratio is always to the reference size, so rounding doesn't build up over many zoom steps.
  // A camera at 1.5 times that size makes the object 1.5 times larger, which keeps its size on
  // screen constant.
  const float k = s / ortSizeInitial_;
  GetTransform().SetLocalScale({initialScale_.x * k, initialScale_.y * k, initialScale_.z * k});
  ortSizeCurrent_ = s;
}

void IgnoreCameraZoom::OnLocationScrollChanged(const EvLocationScrollChanged& ev) {
  const platform::Camera* camera =
      ev.mainCameraTransform ? ev.mainCameraTransform->GetGameObject().GetComponent<platform::Camera>() : nullptr;
  Follow(camera ? camera : platform::Camera::Main());
}

// --- Walls ---

float WallFadeBase::FadeDuration(float secondsPerUnit, float current, float target, bool animated) {
  // The time is proportional to the alpha still to cover: at 2 seconds per unit, going from 0.5 to
  // 0 takes 1 second. Without animation the zero duration makes StartFade go straight to the
  // target.
  return animated ? secondsPerUnit * std::abs(current - target) : 0.f;
}

bool WallFadeBase::BoxRange(float& minX, float& maxX) const { return RangeOf(box2d_, minX, maxX); }

void WallFadeBase::Awake() {
  box2d_ = GetComponent<platform::BoxCollider2D>();
  for (platform::BoxCollider2D* box : GetGameObject().GetComponentsInChildren<platform::BoxCollider2D>(true)) {
    // The object's own collider only marks the range. The first other one found is kept as the
    // collider that StartFade switches with the wall's visibility.
    if (box != box2d_) {
      boxOrNull_ = box;
      break;
    }
  }
}

void WallFadeBase::ApplyToParts(platform::Color c) {
  for (const platform::ObjectRef& ref : animations) {
    if (auto* skeleton = ref.Get<platform::SkeletonAnimation>(*this); skeleton && skeleton->GetSkeleton()) {
      // Skeletons take only the alpha and keep their tint, while the sprites below take the whole
      // colour.
      skeleton->GetSkeleton()->color.a = c.a;
    }
  }
  for (const platform::ObjectRef& ref : elements) {
    if (auto* sprite = ref.Get<platform::SpriteRenderer>(*this)) sprite->color = c;
  }
}

void WallFadeBase::StartFade(int targetState, float target, float duration) {
  const platform::Color start = CurrentColor();
  float elapsed = 0.f;
  // The lambda owns its elapsed time, hence mutable, and asks to be run again by returning true.
  // Alpha is interpolated from the colour at the start, not from the current one, so the fade is
  // linear: from 1 to 0 over 2 seconds, it stands at 0.75 after 0.5.
  StartRoutine([this, targetState, target, duration, start, elapsed]() mutable {
    // The duration test sends an instant fade past the division by duration and directly to the
    // final colour.
    if (StateValue() == targetState && elapsed <= duration && duration > std::numeric_limits<float>::denorm_min()) {
      elapsed += platform::Time::deltaTime;
      platform::Color c = start;
      c.a = start.a + (target - start.a) * std::clamp(elapsed / duration, 0.f, 1.f);
      Apply(c);
      return true;
    }
    platform::Color c = start;
    c.a = target;
    Apply(c);
    // A fully transparent wall has its inner collider switched off; any remaining alpha keeps it
    // on.
    if (boxOrNull_) boxOrNull_->SetEnabled(CurrentColor().a > 0.f);
    return false;
  });
}

void WallFadeEffect::Serialize(platform::Archive& a) {
  a.Field("reverse", reverse).Field("durationInSec", durationInSec).Field("animations", animations).Field("elements", elements);
}

void WallFadeEffect::Awake() {
  // BoxRange depends on the collider found here; without this call Check would return early.
  WallFadeBase::Awake();
  sprite_ = GetComponent<platform::SpriteRenderer>();
}

void WallFadeEffect::Start() {
  // Puts the wall in its proper state at once, so it doesn't fade visibly when the scene appears.
  if (const platform::Camera* camera = platform::Camera::Main()) Check(camera->GetTransform().Position().x, false);
}

void WallFadeEffect::OnEnable() { EventManager::Subscribe<&WallFadeEffect::OnLocationScrollChanged>(this); }
void WallFadeEffect::OnDisable() { EventManager::Unsubscribe<&WallFadeEffect::OnLocationScrollChanged>(this); }
void WallFadeEffect::OnLocationScrollChanged(const EvLocationScrollChanged& ev) { Check(CameraXOf(ev), true); }

// Without a sprite of its own the wall keeps its colour in fallback_, so a fade of its parts still
// has a value to start from.
platform::Color WallFadeEffect::CurrentColor() const { return sprite_ ? sprite_->color : fallback_; }

void WallFadeEffect::Apply(platform::Color c) {
  if (sprite_) {
    sprite_->color = c;
  } else {
    fallback_ = c;
  }
  ApplyToParts(c);
}

void WallFadeEffect::Check(float cameraX, bool animated) {
  float minX = 0.f;
  float maxX = 0.f;
  if (!BoxRange(minX, maxX)) return;
  State next = state_;
  float target = 0.f;
  // The state changes only when the camera has passed the whole box. With a box from 2 to 4, a
  // camera at 5 hides the wall, going back to 3 changes nothing, and 1 shows it again. This keeps
  // small moves around an edge from restarting the fade; reverse swaps the two alphas.
  if (maxX < cameraX && (state_ == State::None || state_ == State::StateLeft)) {
    next = State::StateRight;
    target = reverse ? 1.f : 0.f;
  } else if (minX > cameraX && (state_ == State::None || state_ == State::StateRight)) {
    next = State::StateLeft;
    target = reverse ? 0.f : 1.f;
  } else {
    return;
  }
  // Stored before StartFade, whose routine keeps animating only while the state matches the one it
  // was given.
  state_ = next;
  StartFade(static_cast<int>(next), target, FadeDuration(durationInSec, CurrentColor().a, target, animated));
}

void WallTransitionEffect::Serialize(platform::Archive& a) {
  a.Field("reverse", reverse)
      .Field("animations", animations)
      .Field("elements", elements)
      .Field("isTransitionActive", isTransitionActive)
      .Field("wallTransitionEffectDuration", wallTransitionEffectDuration);
}

void WallTransitionEffect::Start() {
  if (const platform::Camera* camera = platform::Camera::Main()) Check(camera->GetTransform().Position().x, false);
}

void WallTransitionEffect::OnEnable() { EventManager::Subscribe<&WallTransitionEffect::OnLocationScrollChanged>(this); }
void WallTransitionEffect::OnDisable() { EventManager::Unsubscribe<&WallTransitionEffect::OnLocationScrollChanged>(this); }
void WallTransitionEffect::OnLocationScrollChanged(const EvLocationScrollChanged& ev) { Check(CameraXOf(ev), true); }

void WallTransitionEffect::Apply(platform::Color c) {
  // This effect has no sprite of its own, so color_ is the record from which the next fade's
  // duration is computed.
  color_ = c;
  ApplyToParts(c);
}

void WallTransitionEffect::Check(float cameraX, bool animated) {
  float minX = 0.f;
  float maxX = 0.f;
  if (!BoxRange(minX, maxX)) return;
  // Both edges count as inside, so here the alpha depends on being within the box, not on the side
  // last passed.
  const bool inside = minX <= cameraX && cameraX <= maxX;
  const State next = inside ? State::Active : State::InActive;
  if (state_ == next) {
    // Listeners are told the current value on each check, even when nothing changed, so one that
    // missed the switch catches up at the next scroll event.
    isTransitionActive.Invoke(inside);
    return;
  }
  state_ = next;
  const float target = inside ? (reverse ? 0.f : 1.f) : (reverse ? 1.f : 0.f);
  StartFade(static_cast<int>(next), target,
            FadeDuration(wallTransitionEffectDuration, color_.a, target, animated));
  isTransitionActive.Invoke(state_ == State::Active);
}

bool WallFadeEffectByCameraPosition::Alpha(float cameraX, float minX, float maxX, float& alpha) {
  if (!(minX < maxX)) return false;
  // Fully opaque at the left edge and fully transparent at the right one: with a range of 2 to 6,
  // a camera at 3 gives 0.75. An empty range returns false and leaves alpha alone.
  alpha = 1.f - std::clamp((cameraX - minX) / (maxX - minX), 0.f, 1.f);
  return true;
}

void WallFadeEffectByCameraPosition::Awake() {
  box2d_ = GetComponent<platform::BoxCollider2D>();
  sprite_ = GetComponent<platform::SpriteRenderer>();
}

void WallFadeEffectByCameraPosition::Start() { Check(); }
void WallFadeEffectByCameraPosition::OnEnable() { EventManager::Subscribe<&WallFadeEffectByCameraPosition::OnUpdate>(this); }
void WallFadeEffectByCameraPosition::OnDisable() { EventManager::Unsubscribe<&WallFadeEffectByCameraPosition::OnUpdate>(this); }
void WallFadeEffectByCameraPosition::OnUpdate(const EvUpdate&) { Check(); }

void WallFadeEffectByCameraPosition::Check() {
  const platform::Camera* camera = platform::Camera::Main();
  if (!camera) return;
  float minX = 0.f;
  float maxX = 0.f;
  // The result can be ignored: without a box both limits stay 0, which Alpha refuses as an empty
  // range, and the sprite keeps its alpha.
  RangeOf(box2d_, minX, maxX);
  float alpha = 1.f;
  if (!Alpha(camera->GetTransform().Position().x, minX, maxX, alpha)) {
    LogTemplate::Warning("Bound has zero width");
    return;
  }
  if (sprite_) sprite_->color.a = alpha;
}

// Each component is registered under its class name. WallFadeBase has no entry, as it only
// supplies shared behaviour to the wall effects.
void RegisterLocationEffects() {
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<ParallaxEffect>("ParallaxEffect");
  r.Register<RoomElementParallax>("RoomElementParallax");
  r.Register<RoomParallaxEffect>("RoomParallaxEffect");
  r.Register<PinParallax>("PinParallax");
  r.Register<IgnoreCameraZoom>("IgnoreCameraZoom");
  r.Register<WallFadeEffect>("WallFadeEffect");
  r.Register<WallTransitionEffect>("WallTransitionEffect");
  r.Register<WallFadeEffectByCameraPosition>("WallFadeEffectByCameraPosition");
}

}  // namespace tc
