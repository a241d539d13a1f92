#include "ui/UIVisibilityController.h"

#include <algorithm>

#include "platform/engine/Archive.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "runtime/CommandReaper.h"

namespace tc {

void UIVisibilityController::Serialize(platform::Archive& a) {
  a.Field("groups", groups)
      .Field("visibleAtStart", visibleAtStart)
      .Field("fadeDurationMs", fadeDurationMs)
      .Field("onVisibilityChanged", onVisibilityChanged);
}

void UIVisibilityController::Awake() {
  baseVisibleState_ = visibleAtStart;
  hidden_ = scheduledHidden_ = !visibleAtStart;
  SetVisibility(visibleAtStart ? 1.f : 0.f);
}

void UIVisibilityController::OnEnable() {
  EventManager::Subscribe<&UIVisibilityController::OnToggleUI>(this);
  EventManager::Subscribe<&UIVisibilityController::OnSyncUIVisibilityState>(this);
}

void UIVisibilityController::OnDisable() {
  EventManager::Unsubscribe<&UIVisibilityController::OnToggleUI>(this);
  EventManager::Unsubscribe<&UIVisibilityController::OnSyncUIVisibilityState>(this);
}

bool UIVisibilityController::InGroup(UIGroup group) const {
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

void UIVisibilityController::OnToggleUI(const EvToggleUI& ev) {
  if (!InGroup(ev.visibilityGroup)) return;
  if (auto* canvas = GetComponent<platform::Canvas>()) {
    if (!ev.sortingLayerName.empty()) canvas->SetSortingLayerName(ev.sortingLayerName);
    if (ev.sortingOrder != -1) canvas->SetSortingOrder(ev.sortingOrder);
  }
  baseVisibleState_ = ev.visible;
  Change(ev.visible, ev.skipAnimation);
}

void UIVisibilityController::OnSyncUIVisibilityState(SyncUIVisibilityState& request) {
  if (!InGroup(request.visibilityGroup)) return;
  request.allHidden = request.allHidden && hidden_;
  request.allVisible = request.allVisible && !hidden_;
}

void UIVisibilityController::Change(bool visible, bool skipAnimation) {
  // Only a wish that differs from the state being faded to starts anything.
  if (visible != scheduledHidden_) return;
  scheduledHidden_ = !visible;
  if (skipAnimation || fadeDurationMs <= 0) {
    SetVisibility(visible ? 1.f : 0.f);
    OnAnimationComplete();
  }
}

void UIVisibilityController::Update() {
  const float target = scheduledHidden_ ? 0.f : 1.f;
  if (visibility_ == target && hidden_ == scheduledHidden_) return;
  const float step =
      fadeDurationMs > 0 ? platform::Time::unscaledDeltaTime * 1000.f / fadeDurationMs : 1.f;
  SetVisibility(target > visibility_ ? std::min(target, visibility_ + step)
                                     : std::max(target, visibility_ - step));
  if (visibility_ == target && hidden_ != scheduledHidden_) OnAnimationComplete();
}

void UIVisibilityController::OnAnimationComplete() {
  hidden_ = scheduledHidden_;
  // Several flows may wait for these groups; the first that finishes must not free the
  // others' waits while this broadcast still walks them.
  RetireScope scope;
  EventManager::Broadcast(EvUIVisilibityStateChanged{groups});
}

void UIVisibilityController::SetVisibility(float value) {
  if (value == visibility_ && announced_) return;
  announced_ = true;
  visibility_ = value;
  if (auto* group = GetComponent<platform::CanvasGroup>()) {
    group->alpha = value;
    // A layer that shows at all takes the taps meant for what lies below it.
    group->blocksRaycasts = value > 0.f;
  }
  onVisibilityChanged.Invoke(value);
}

}  // namespace tc
