/*
 * Decides which stretch of the map may be scrolled and drives the main camera along it. Location
 * watches the door conditions, puts one bound in force and broadcasts that it changed.
 * LocationScroller then fetches the settings through a synchronous request, derives the camera's
 * limits from them and turns a normalised scroll value into the camera's x, height and size.
 * Camera moves made here end in EvLocationScrollChanged, so other components can follow the view.
 * Until a settings request has been answered the scroller ignores scroll input, because it has no
 * limits yet.
 */
#include "gameplay/story/Location.h"

#include <algorithm>
#include <string>

#include "gameplay/profile/ConditionController.h"
#include "gameplay/profile/ContentUnlockController.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/CameraMotionController.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "platform/present/Screen.h"
#include "platform/present/Widgets.h"
#include "runtime/LogUtils.h"
#include "ui/UIGroup.h"

namespace tc {

// --- Location ---

Location::Location() = default;
Location::~Location() = default;

void Location::Serialize(platform::Archive& a) {
  a.Field("defaultBound", defaultBound)
      .Field("bounds", bounds)
      .Field("cameraBounds", cameraBounds)
      .Field("cameraPositionY", cameraPositionY)
      .Field("cameraSize", cameraSize);
  // Writing ends here: the conditions and the checks below concern reading only.
  if (!a.IsReading()) return;
  if (const platform::Json* raw = a.Raw("conditionsDesc")) {
    try {
      conditionsDesc = ReadConditionDescs(*raw);
    } catch (const std::exception& e) {
      a.Fail("conditionsDesc", e.what());
    }
  }
  // Conditions and bounds are paired by index. Extra bounds are accepted, but they are never
  // chosen, since the index in force comes from the conditions.
  if (bounds.size() < conditionsDesc.size()) {
    a.Fail("bounds", std::to_string(conditionsDesc.size()) + " door conditions need as many bounds, not " +
                         std::to_string(bounds.size()));
  }
  // How wide the view is depends on the screen, which a desktop window changes at will: a
  // bound narrower than the view is shown centred (the scroller's job), so only a bound
  // without width or height is refused.
  auto check = [&](const LocationBound& b, const std::string& field) {
    // The comparisons are negated so that a NaN size is refused along with zero and negative ones.
    if (!(b.size.x > 0.f) || !(b.size.y > 0.f)) {
      a.Fail(field, "a bound must have a width and a height, not " + std::to_string(b.size.x) + " x " +
                        std::to_string(b.size.y));
    }
  };
  check(defaultBound, "defaultBound");
  for (size_t i = 0; i < bounds.size(); ++i) check(bounds[i], "bounds[" + std::to_string(i) + "]");
}

void Location::Awake() {
  // Held from Awake to OnDestroy, unlike the OnEnable subscriptions: OnToggleLocation switches off
  // this very object and must still hear the event that switches it on again.
  EventManager::Subscribe<&Location::OnToggleLocation>(this);
  for (const ConditionDesc& desc : conditionsDesc) {
    std::unique_ptr<ConditionBase> c = ConditionBuilder::CreateCondition(desc);
    // The new value is ignored because one condition alone doesn't settle the bound; the whole
    // list is evaluated again.
    if (c) c->SetChangeCallback([this](bool) { ValidateScrollSettings(); });
    // A null condition is stored too, which keeps each index in step with bounds. It counts as not
    // completed.
    conditions_.push_back(std::move(c));
  }
  ValidateScrollSettings();
}

void Location::OnEnable() {
  EventManager::Subscribe<&Location::OnCheatsChanged>(this);
  EventManager::Subscribe<&Location::OnSyncLocationScrollSettings>(this);
  // Runs after the subscriptions, so that a scroller asking for the settings in response to the
  // broadcast gets an answer from this location.
  ValidateScrollSettings();
}

void Location::OnDisable() {
  EventManager::Unsubscribe<&Location::OnCheatsChanged>(this);
  EventManager::Unsubscribe<&Location::OnSyncLocationScrollSettings>(this);
}

void Location::OnDestroy() {
  EventManager::Unsubscribe<&Location::OnToggleLocation>(this);
  for (auto& c : conditions_) {
    if (c) c->Dispose();
  }
}

void Location::SetBoundActive(const LocationBound& bound, bool active) {
  if (platform::GameObject* o = bound.object.Resolve(*this)) o->SetActive(active);
}

// The highest completed condition wins, whether or not the earlier ones are completed: with
// conditions 0 and 2 completed out of three, bound 2 applies. With none completed the index stays
// -1, which means the default bound. The cheat picks the last condition, or -1 when the list is
// empty.
void Location::ValidateScrollSettings() {
  int32_t k = -1;
  SyncCheatState cheat;
  cheat.id = CheatId::UnlockDoor;
  if (EventManager::SyncBroadcast(cheat).active) {
    k = static_cast<int32_t>(conditions_.size()) - 1;
  } else {
    for (int32_t i = static_cast<int32_t>(conditions_.size()) - 1; i >= 0; --i) {
      if (conditions_[static_cast<size_t>(i)] && conditions_[static_cast<size_t>(i)]->Completed()) {
        k = i;
        break;
      }
    }
  }
  // The data check keeps a bound per condition; a bound made in code may still lack one.
  if (k >= static_cast<int32_t>(bounds.size())) {
    LogUtils::LogErrorFormat("Location: no bound for door condition {0}", k);
    // With no bounds at all this gives -1, so the default bound takes over and the indexing below
    // stays in range.
    k = static_cast<int32_t>(bounds.size()) - 1;
  }
  SetBoundActive(defaultBound, k == -1);
  for (size_t i = 0; i < bounds.size(); ++i) SetBoundActive(bounds[i], static_cast<int32_t>(i) == k);
  currentIndex_ = k;
  currentBound_ = k == -1 ? defaultBound.Box() : bounds[static_cast<size_t>(k)].Box();
  // Sent last, because listeners read currentBound_ back through OnSyncLocationScrollSettings.
  EventManager::Broadcast(EvLocationScrollSettingsChanged{});
}

void Location::OnCheatsChanged(const EvCheatsChanged&) { ValidateScrollSettings(); }

// The optional settings are handed out as pointers into this component, so the asker must copy
// what it wants to keep, as LocationScroller::Setup does. The camera box is computed into a member
// because a pointer to a local would dangle on return.
void Location::OnSyncLocationScrollSettings(SyncLocationScrollSettings& request) {
  request.bounds = currentBound_;
  request.answered = true;
  if (cameraBounds) {
    cameraBoundsBox_ = cameraBounds->Box();
    request.cameraBounds = &cameraBoundsBox_;
  }
  request.cameraPositionY = cameraPositionY ? &*cameraPositionY : nullptr;
  request.cameraSize = cameraSize ? &*cameraSize : nullptr;
}

void Location::OnToggleLocation(const EvToggleLocation& ev) {
  // Hide requests are counted: after two of them, one show leaves the count at 1 and the map
  // hidden, and the second brings it back. A surplus show stops at 0 and can't cancel a later
  // hide.
  disabledRequest_ = ev.enabled ? std::max(0, disabledRequest_ - 1) : disabledRequest_ + 1;
  EvToggleUI toggle;
  toggle.visibilityGroup = UIGroup::LocationShadow;
  toggle.visible = disabledRequest_ == 0;
  EventManager::Broadcast(toggle);
  GetGameObject().SetActive(disabledRequest_ == 0);
}

// --- Scroller ---

void LocationScroller::Serialize(platform::Archive& a) {
  a.Field("elasticity", elasticity)
      .Field("toggleScroll", toggleScroll)
      .Field("locationDefaulCameraSize", locationDefaulCameraSize)
      .Field("content", content);
}

void LocationScroller::Awake() {
  if (platform::Camera* camera = platform::Camera::Main()) mainCamera_ = &camera->GetGameObject();
  scrollRect_ = GetComponent<platform::ScrollRect>();
}

platform::Camera* LocationScroller::MainCamera() const {
  if (platform::GameObject* o = mainCamera_.Get()) {
    if (auto* c = o->GetComponent<platform::Camera>()) return c;
  }
  // Reached when the remembered object is gone or has lost its camera.
  return platform::Camera::Main();
}

void LocationScroller::OnEnable() {
  EventManager::Subscribe<&LocationScroller::OnToggleLocationScroll>(this);
  EventManager::Subscribe<&LocationScroller::OnSetLocationScrollToMarker>(this);
  EventManager::Subscribe<&LocationScroller::OnLocationScrollSettingsChanged>(this);
  EventManager::Subscribe<&LocationScroller::OnSetLocationScrollByTransform>(this);
  EventManager::Subscribe<&LocationScroller::OnSetLocationScroll>(this);
  EventManager::Subscribe<&LocationScroller::OnSyncLocationScroll>(this);
}

void LocationScroller::OnDisable() {
  EventManager::Unsubscribe<&LocationScroller::OnToggleLocationScroll>(this);
  EventManager::Unsubscribe<&LocationScroller::OnSetLocationScrollToMarker>(this);
  EventManager::Unsubscribe<&LocationScroller::OnLocationScrollSettingsChanged>(this);
  EventManager::Unsubscribe<&LocationScroller::OnSetLocationScrollByTransform>(this);
  EventManager::Unsubscribe<&LocationScroller::OnSetLocationScroll>(this);
  EventManager::Unsubscribe<&LocationScroller::OnSyncLocationScroll>(this);
}

void LocationScroller::Setup() {
  SyncLocationScrollSettings settings;
  EventManager::SyncBroadcast(settings);
  // With no location answering, the earlier limits and the initialized state stay as they were.
  if (!settings.answered) return;
  initialized_ = true;
  // Cleared first, so that a location without curves doesn't inherit those of the previous one.
  cameraBoundsOrNull_.reset();
  cameraPositionYOrNull_.reset();
  cameraSizeOrNull_.reset();
  if (settings.cameraBounds) cameraBoundsOrNull_ = *settings.cameraBounds;
  if (settings.cameraPositionY) cameraPositionYOrNull_ = *settings.cameraPositionY;
  if (settings.cameraSize) cameraSizeOrNull_ = *settings.cameraSize;
  if (auto* c = content.Get<LocationScrollContent>(*this)) c->UpdateScroll(settings.bounds);
  platform::Camera* camera = MainCamera();
  const float aspect = camera && platform::Screen::height > 0
                           ? static_cast<float>(platform::Screen::width) /
                                 static_cast<float>(platform::Screen::height)
                           : 1.f;
  // Uses the default size, not the camera's current one, so the zoom curve doesn't shift the
  // limits. At 1080 x 1920 and size 5.12 the half width is 2.88; a bound from -10 to 10 with
  // elasticity 0.6 then gives limits of -6.52 and 6.52.
  cameraHalfWidth_ = locationDefaulCameraSize * aspect;
  minCameraX_ = settings.bounds.MinX() + cameraHalfWidth_ + elasticity;
  maxCameraX_ = settings.bounds.MaxX() - cameraHalfWidth_ - elasticity;
}

// Scroll values outside 0 to 1 may push the camera past its limits by at most the elasticity. In
// the example above it stops at -7.12, where the view's left edge meets the bound's edge at -10.
void LocationScroller::SetupCamera(float s) {
  platform::Camera* camera = MainCamera();
  if (!camera) return;
  platform::Transform& t = camera->GetTransform();
  // A bound narrower than the view has its limits crossed: the camera stays on its centre.
  const float x = maxCameraX_ < minCameraX_
                      ? (minCameraX_ + maxCameraX_) * 0.5f
                      : std::clamp(minCameraX_ + (maxCameraX_ - minCameraX_) * s, minCameraX_ - elasticity,
                                   maxCameraX_ + elasticity);
  platform::Vector3 p = t.Position();
  if (cameraBoundsOrNull_ && cameraBoundsOrNull_->Width() > 0.f) {
    // The curves are read at the camera's fraction of the way across cameraBounds, not at the
    // scroll value, so height and zoom stay tied to places on the map when the scrollable bound
    // changes.
    const float u = (x - cameraBoundsOrNull_->MinX()) / cameraBoundsOrNull_->Width();
    if (cameraPositionYOrNull_) p.y = cameraPositionYOrNull_->Evaluate(u);
    if (cameraSizeOrNull_) camera->orthographicSize = cameraSizeOrNull_->Evaluate(u);
  }
  p.x = x;
  t.SetPosition(p);
  lastUsedScrollValue_ = s;
  lastUsedCameraPosition_ = x;
  EventManager::Broadcast(EvLocationScrollChanged{&t});
}

void LocationScroller::OnScrollChanged(platform::Vector2 value) {
  // Drops a value that SetScroll has already applied when the scroll view reports it back. The
  // first value passes, since the last one starts at the lowest float.
  if (!initialized_ || std::abs(lastUsedScrollValue_ - value.x) <= SCROLL_CHANGE_THRESHOLD) return;
  SetupCamera(value.x);
}

void LocationScroller::SetScroll(float s) {
  if (scrollRect_) scrollRect_->SetHorizontalNormalizedPosition(s);
  // Kept for OnSyncLocationScroll, which answers with it when there is no scroll view.
  fallbackScroll_ = s;
  SetupCamera(s);
}

void LocationScroller::ScrollToPosition(float x, float pivot) {
  // Before the first setup the limits mean nothing.
  if (!initialized_) return;
  const float range = maxCameraX_ - minCameraX_;
  if (range <= 0.f) {
    // A bound no wider than the view and its margins: nothing to scroll, the map stays centred.
    SetScroll(0.5f);
    return;
  }
  // Pivot 0 centres the view on x, and pivot 1 puts x at its right edge. With limits of -6.52 and
  // 6.52, x = 3 and pivot 0 give 9.52 / 13.04, a scroll of about 0.73.
  const float target = std::clamp(x - cameraHalfWidth_ * pivot, minCameraX_, maxCameraX_);
  SetScroll((target - minCameraX_) / range);
}

void LocationScroller::OnSetLocationScroll(const EvSetLocationScroll& ev) {
  if (initialized_) SetScroll(ev.value);
}

void LocationScroller::OnSetLocationScrollByTransform(const EvSetLocationScrollByTransform& ev) {
  if (!ev.target) return;
  ScrollToPosition(ev.target->Position().x + ev.offset, 0.f);
}

void LocationScroller::OnSetLocationScrollToMarker(const EvSetLocationScrollToMarker& ev) {
  SyncCameraMarker request;
  request.type = ev.marker.MarkerId;
  EventManager::SyncBroadcast(request);
  if (!request.marker) {
    LogTemplate::WarningFormat("Marker not found {0}", ev.marker.MarkerId);
    return;
  }
  ScrollToPosition(request.marker->Position().x, ev.marker.pivot);
}

void LocationScroller::OnSyncLocationScroll(SyncLocationScroll& request) {
  request.value = scrollRect_ ? scrollRect_->HorizontalNormalizedPosition() : fallbackScroll_;
}

void LocationScroller::OnLocationScrollSettingsChanged(const EvLocationScrollSettingsChanged&) {
  // A change that arrives while scrolling is disabled isn't lost: OnToggleLocationScroll runs
  // Setup when the last request is lifted.
  if (disableRequest_ != 0) return;
  Setup();
  // The same scroll value would mean another place under new limits, so the old camera x is
  // converted again and the view moves only if it falls outside them.
  ScrollToPosition(lastUsedCameraPosition_, 0.f);
}

void LocationScroller::OnToggleLocationScroll(const EvToggleLocationScroll& ev) {
  disableRequest_ = ev.enabled ? std::max(disableRequest_ - 1, 0) : disableRequest_ + 1;
  toggleScroll.Invoke(disableRequest_ == 0);
  if (disableRequest_ != 0) return;
  Setup();
  ScrollToPosition(lastUsedCameraPosition_, 0.f);
}

// --- Content and door ---

void LocationScrollContent::UpdateScroll(const MapBox& bounds) {
  // Guards the division below and leaves the size untouched.
  if (bounds.Height() <= 0.f) return;
  auto* rect = GetComponent<platform::RectTransform>();
  if (!rect) return;
  // Scales the bound so that its height fills targetScreenHeight: 20 x 10.24 units at 1920 make
  // 3750 pixels, and a screen 1080 wide leaves 2670.
  rect->sizeDelta = {bounds.Width() * static_cast<float>(targetScreenHeight) / bounds.Height() -
                         static_cast<float>(platform::Screen::width),
                     0.f};
}

void Door::IsActive(bool open) {
  if (auto* animator = doorAnimator.Get<platform::Animator>(*this)) animator->SetBool("Open", open);
}

}  // namespace tc
