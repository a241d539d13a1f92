/*
 * Turns show and hide wishes for whole groups, heard over the event bus, into a fade of one layer.
 * Toggles, overrides and resets all end in Change, which notes the goal in scheduledHidden_ and
 * either settles at once or leaves the fade to Update. Both ways finish in OnAnimationComplete,
 * which copies the goal into hidden_ and announces it. Only a toggle rewrites the base state after
 * start, so a reset can return to it. ScreenFader stands apart and just switches its canvas on
 * request.
 */
#include "ui/UIVisibilityController.h"

#include <algorithm>

#include "platform/engine/Archive.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "runtime/Choreography.h"
#include "runtime/CommandReaper.h"

namespace tc {

void UIVisibilityController::Serialize(platform::Archive& a) {
  a.Field("groups", groups)
      .Field("options", options)
      .Field("visibleAtStart", visibleAtStart)
      .Field("fadeDurationMs", fadeDurationMs)
      .Field("onVisibilityChanged", onVisibilityChanged);
}

void UIVisibilityController::Awake() {
  baseVisibleState_ = visibleAtStart;
  // The goal and the settled state start equal, so no fade runs and no end of a fade is announced
  // for the starting state.
  hidden_ = scheduledHidden_ = !visibleAtStart;
  SetVisibility(visibleAtStart ? 1.f : 0.f);
}

void UIVisibilityController::OnEnable() {
  EventManager::Subscribe<&UIVisibilityController::OnToggleUI>(this);
  EventManager::Subscribe<&UIVisibilityController::OnResetOverrideUI>(this);
  EventManager::Subscribe<&UIVisibilityController::OnSyncUIVisibilityState>(this);
  EventManager::Subscribe<&UIVisibilityController::OnSetOverrideUI>(this);
}

void UIVisibilityController::OnDisable() {
  EventManager::Unsubscribe<&UIVisibilityController::OnToggleUI>(this);
  EventManager::Unsubscribe<&UIVisibilityController::OnResetOverrideUI>(this);
  EventManager::Unsubscribe<&UIVisibilityController::OnSyncUIVisibilityState>(this);
  EventManager::Unsubscribe<&UIVisibilityController::OnSetOverrideUI>(this);
}

bool UIVisibilityController::InGroup(UIGroup group) const {
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool UIVisibilityController::OptionShown(UIOption option) const {
  return std::find(hiddenOptions_.begin(), hiddenOptions_.end(), option) == hiddenOptions_.end();
}

// The base is stored before Change runs, because an immediate change broadcasts from inside it and
// a listener may answer with a reset, which reads the base.
void UIVisibilityController::OnToggleUI(const EvToggleUI& ev) {
  if (!InGroup(ev.visibilityGroup)) return;
  baseVisibleState_ = ev.visible;
  Change(ev.visible, ev.skipAnimation, ev.sortingLayerName, ev.sortingOrder, ev.hideOptionsOrNull);
}

void UIVisibilityController::OnSetOverrideUI(const EvSetOverrideUI& ev) {
  if (!InGroup(ev.visibilityGroup)) return;
  Change(ev.visible, false, ev.sortingLayerName, ev.sortingOrder, ev.hideOptionsOrNull);
}

void UIVisibilityController::OnResetOverrideUI(const EvResetOverrideUI& ev) {
  if (!InGroup(ev.visibilityGroup)) return;
  // With no hide list, a return to a visible base shows each listed part again; a return to a
  // hidden base leaves the parts alone.
  Change(baseVisibleState_, false, {}, -1, std::nullopt);
}

void UIVisibilityController::OnSyncUIVisibilityState(SyncUIVisibilityState& request) {
  if (!InGroup(request.visibilityGroup)) return;
  // Answers are joined with "and": one hidden and one shown controller turn both flags false, so a
  // mixed group is neither. A layer still fading in counts as hidden.
  request.allHidden = request.allHidden && hidden_;
  request.allVisible = request.allVisible && !hidden_;
}

void UIVisibilityController::Change(bool visible, bool skipAnimation, const std::string& layerName,
                                    int32_t order,
                                    const std::optional<std::vector<UIOption>>& hideOptions) {
  // Taken before the broadcast below, whose listeners may destroy this object.
  const LifeToken life = Life();
  // Only a wish that differs from the state being faded to starts anything.
  if (visible == scheduledHidden_) {
    // With scheduledHidden_ true the goal is hidden, so visible = true differs and starts a
    // change. A repeated wish skips this block, but its parts and sorting place are still applied
    // below.
    scheduledHidden_ = !visible;
    // A fast run's flows must not wait on fades nobody watches.
    if (skipAnimation || fadeDurationMs <= 0 || SkipChoreographies()) {
      SetVisibility(visible ? 1.f : 0.f);
      OnAnimationComplete();
      if (!life.Alive()) return;
    } else {
      animating_ = true;
    }
  }
  if (visible) {
    // A hide wish leaves the parts as they are, so none pops in or out while the bar fades away.
    hiddenOptions_.clear();
    for (UIOption option : options) {
      const bool shown = !(hideOptions && std::find(hideOptions->begin(), hideOptions->end(),
                                                    option) != hideOptions->end());
      if (!shown) hiddenOptions_.push_back(option);
      if (auto* part = GetTransform().Find(ToString(option))) part->GetGameObject().SetActive(shown);
    }
  }
  if (auto* canvas = GetComponent<platform::Canvas>()) {
    // The canvas's own place, as it was before any wish moved it.
    if (!ownCaptured_) {
      // Captured once only: a second capture would read the place an override had set and lose the
      // canvas's own.
      ownCaptured_ = true;
      ownLayerName_ = canvas->SortingLayerName();
      ownOrder_ = canvas->SortingOrder();
    }
    canvas->SetSortingLayerName(layerName.empty() ? ownLayerName_ : layerName);
    canvas->SetSortingOrder(order == -1 ? ownOrder_ : order);
  }
}

void UIVisibilityController::Update() {
  if (!animating_) return;
  const float target = scheduledHidden_ ? 0.f : 1.f;
  // Unscaled time keeps the fade running when game time is slowed or stopped. With 500 ms and a
  // frame of 0.05 s the step is 0.1, so a full fade takes about ten frames.
  const float step =
      fadeDurationMs > 0 ? platform::Time::unscaledDeltaTime * 1000.f / fadeDurationMs : 1.f;
  // The clamp lands exactly on the target, which the equality test below relies on.
  SetVisibility(target > visibility_ ? std::min(target, visibility_ + step)
                                     : std::max(target, visibility_ - step));
  // The fade's end is told even when a contrary wish brought it back to where it started:
  // flows waiting for the group must hear that it settled.
  if (visibility_ == target) OnAnimationComplete();
}

void UIVisibilityController::OnAnimationComplete() {
  // Both fields are set before the broadcast, so listeners that ask for the state get the settled
  // one, and a fade they start is not cancelled afterwards.
  animating_ = false;
  hidden_ = scheduledHidden_;
  // Several flows may wait for these groups; the first that finishes must not free the
  // others' waits while this broadcast still walks them.
  RetireScope scope;
  EventManager::Broadcast(EvUIVisilibityStateChanged{groups});
}

void UIVisibilityController::SetVisibility(float value) {
  // The first call passes even when the value equals the initial 0, so listeners learn the
  // starting opacity of a hidden layer too.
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

// --- ScreenFader ---

void ScreenFader::Awake() { canvas_ = GetComponent<platform::Canvas>(); }

void ScreenFader::OnEnable() {
  EventManager::Subscribe<&ScreenFader::OnToggleGraphicsForRenderToTexture>(this);
}

void ScreenFader::OnDisable() {
  EventManager::Unsubscribe<&ScreenFader::OnToggleGraphicsForRenderToTexture>(this);
}

void ScreenFader::OnToggleGraphicsForRenderToTexture(const EvToggleGraphicsForRenderToTexture& ev) {
  platform::Log::Debug("Toggle screen fader");
  if (auto* canvas = canvas_.Get()) canvas->SetEnabled(ev.enabled);
}

}  // namespace tc
