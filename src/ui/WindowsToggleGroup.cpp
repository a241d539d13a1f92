/*
 * Ties toggles to a set of windows shown one at a time, and steps back through the toggles on the
 * back key. A ToggleHelper passes its toggle's changes to an animator and to its on and off
 * events, then reports activation to the group, which keeps a history of helpers. OpenWindow
 * separately swaps the current window, choosing directions from the order of the window list.
 */
#include "ui/WindowsToggleGroup.h"

#include <algorithm>

#include "platform/engine/Archive.h"
#include "platform/engine/Log.h"
#include "platform/present/Animator.h"
#include "platform/present/Widgets.h"
#include "runtime/LogUtils.h"

namespace tc {

void WindowsToggleGroup::Serialize(platform::Archive& a) {
  a.Field("avaiableWindows", avaiableWindows).Field("defaultState", defaultState);
}

void WindowsToggleGroup::OnEnable() { EventManager::Subscribe<&WindowsToggleGroup::OnButtonUp>(this); }

void WindowsToggleGroup::OnDisable() {
  EventManager::Unsubscribe<&WindowsToggleGroup::OnButtonUp>(this);
}

std::vector<ToggleHelper*> WindowsToggleGroup::Stack() const {
  std::vector<ToggleHelper*> out;
  for (const auto& ref : stack_) {
    if (ToggleHelper* h = ref.Get()) out.push_back(h);
  }
  return out;
}

int WindowsToggleGroup::PositionOf(WindowID id) const {
  const auto it = std::find(avaiableWindows.begin(), avaiableWindows.end(), id);
  // An unlisted id gives -1, which compares as left of every listed one.
  return it == avaiableWindows.end() ? -1 : static_cast<int>(it - avaiableWindows.begin());
}

void WindowsToggleGroup::OpenWindow(WindowID id) {
  const int half = static_cast<int>(avaiableWindows.size()) / 2;
  const int a = PositionOf(id);
  Window* current = currentWindow_.Get();
  // With nothing open, the middle of the list is the reference: of five windows, positions 0 and 1
  // open with Left, 2 to 4 with Right.
  const int b = current ? PositionOf(current->id) : half;
  if (current && current->id != id) {
    // The old window leaves opposite to where the new one enters: going from position 3 to 1
    // closes with Right and opens with Left.
    current->Close(a < b ? Direction::Right : Direction::Left);
    currentWindow_ = nullptr;
  }
  // Still set only if the requested window is already the current one.
  if (currentWindow_.Get()) return;
  SyncOpenWindow request;
  request.id = id;
  // The answer is null if the request was not fulfilled, and the group then has no current window.
  Window* window = EventManager::SyncBroadcast(request).window;
  currentWindow_ = window;
  if (window) {
    window->SetOpenDirection(a < b ? Direction::Left : Direction::Right);
  } else {
    LogTemplate::WarningFormat("Window not found {0}", id);
  }
}

void WindowsToggleGroup::CloseCurrent() {
  Window* current = currentWindow_.Get();
  if (!current) return;
  const int half = static_cast<int>(avaiableWindows.size()) / 2;
  current->Close(PositionOf(current->id) < half ? Direction::Left : Direction::Right);
  currentWindow_ = nullptr;
}

void WindowsToggleGroup::OnToggleActivated(ToggleHelper& helper) {
  // The default toggle is the bottom of the history, so reaching it leaves nothing to step back
  // to.
  if (&helper == defaultState.Get<ToggleHelper>(*this)) {
    stack_.clear();
    return;
  }
  std::erase_if(stack_, [](const auto& ref) { return !ref.Get(); });
  // Repeats of the top are dropped, but returning to an older helper adds it again, as in A, B, A.
  if (!stack_.empty() && stack_.back().Get() == &helper) return;
  stack_.emplace_back(&helper);
}

void WindowsToggleGroup::OnButtonUp(const EvButtonUp& ev) {
  if (ev.code != kBackKeyCode) return;
  std::erase_if(stack_, [](const auto& ref) { return !ref.Get(); });
  Window* current = currentWindow_.Get();
  // A window that accepts the back key is left to WindowsManager, which closes it on the same
  // event.
  if (stack_.empty() || !current || current->canBeClosedByButtonBack) return;
  SyncCurrentWindow newest;
  // Another window opened above the current one takes precedence, and the history stays untouched.
  if (EventManager::SyncBroadcast(newest).currentWindow != current) return;
  // The top is the toggle now showing, so it goes first. The one beneath is then already on top
  // when it reports activation, and is not added twice.
  stack_.pop_back();
  if (!stack_.empty()) {
    if (platform::Toggle* t = stack_.back().Get()->ToggleOrNull()) t->SetIsOn(true);
    return;
  }
  if (auto* helper = defaultState.Get<ToggleHelper>(*this)) {
    if (platform::Toggle* t = helper->ToggleOrNull()) t->SetIsOn(true);
  }
  currentWindow_ = nullptr;
}

// --- ToggleHelper ---

void ToggleHelper::Serialize(platform::Archive& a) {
  a.Field("isOnVariableName", isOnVariableName)
      .Field("toggle", toggle)
      .Field("animator", animator)
      .Field("controller", controller)
      .Field("OnToggleOn", OnToggleOn)
      .Field("OnToggleOff", OnToggleOff);
}

platform::Toggle* ToggleHelper::ToggleOrNull() const {
  // The helper's own object is searched only when no reference is set; a set one that fails to
  // resolve gives null.
  return toggle.Empty() ? GetComponent<platform::Toggle>() : toggle.Get<platform::Toggle>(*this);
}

platform::Animator* ToggleHelper::AnimatorOrNull() const {
  return animator.Empty() ? GetComponent<platform::Animator>()
                          : animator.Get<platform::Animator>(*this);
}

void ToggleHelper::OnEnable() {
  platform::Toggle* t = ToggleOrNull();
  if (!t) return;
  // The listener ends with this helper: the toggle skips it once the helper is gone.
  t->onValueChanged.AddListener([this](bool isOn) { OnValueChanged(isOn); }, Life());
  platform::Animator* a = AnimatorOrNull();
  // The listener reports changes alone, so the animator is given the starting state here.
  if (a && !isOnVariableName.empty()) a->SetBool(isOnVariableName, t->IsOn());
}

void ToggleHelper::OnDisable() {
  platform::Log::Debug("TOGGLE " + GetGameObject().Name() + " DISABLED ");
  if (platform::Toggle* t = ToggleOrNull()) t->onValueChanged.RemoveRuntimeListeners();
}

void ToggleHelper::OnValueChanged(bool isOn) {
  platform::Log::Debug("TOGGLE " + GetGameObject().Name() + " Value Changed to " +
                      (isOn ? "True" : "False"));
  platform::Animator* a = AnimatorOrNull();
  if (a && !isOnVariableName.empty()) a->SetBool(isOnVariableName, isOn);
  // The event's listeners may destroy this helper, in which case the group must not be told about
  // it.
  const LifeToken life = Life();
  if (isOn) {
    OnToggleOn.Invoke();
    if (!life.Alive()) return;
    if (auto* group = controller.Get<WindowsToggleGroup>(*this)) group->OnToggleActivated(*this);
  } else {
    OnToggleOff.Invoke();
  }
}

}  // namespace tc
