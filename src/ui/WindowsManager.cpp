/*
 * Opens windows from templates on request, tracks them until they are destroyed, and keeps the
 * backdrop and the HUD in step with them. Requests arrive as broadcast events or through the level
 * hook, and answers go back in the request object. A window joins two lists when opened: it leaves
 * the stack when it reports closing and the container when it reports destruction, so a closing
 * window is in the container alone. Backdrop and HUD are worked out from the stack, while sorting
 * order and the "current window" come from the container.
 */
#include "ui/WindowsManager.h"

#include <algorithm>

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"
#include "runtime/LogUtils.h"

namespace tc {

// --- WindowsFader ---

void WindowsFader::Awake() {
  animator_ = GetComponent<platform::Animator>();
  canvas_ = GetComponent<platform::Canvas>();
  // Until the first UpdateState call the backdrop takes no taps, so a freshly made one cannot
  // block the screen.
  if (auto* raycaster = GetComponent<platform::GraphicRaycaster>()) {
    raycaster->SetRaycasterEnabled(false);
  }
}

void WindowsFader::UpdateState(bool enabled, int32_t sortingOrder, int32_t sortingLayerId) {
  enabled_ = enabled;
  if (auto* animator = animator_.Get()) animator->SetBool("enabled", enabled);
  // Switched off, the backdrop lets every tap through to what lies below.
  if (auto* raycaster = GetComponent<platform::GraphicRaycaster>()) {
    raycaster->SetRaycasterEnabled(enabled);
  }
  if (auto* canvas = canvas_.Get()) {
    canvas->SetSortingOrder(sortingOrder);
    canvas->SetSortingLayerID(sortingLayerId);
  }
}

// Reads the order back from the canvas itself; 0 also stands for a missing canvas.
int32_t WindowsFader::Order() const {
  const platform::Canvas* canvas = canvas_.Get();
  return canvas ? canvas->SortingOrder() : 0;
}

// --- The HUD fold ---

void WindowHUDVisibilitySettings::ApplyWindow(const Window& window) {
  // Within one window a game-level wish beats a location-level one. Across windows the later call
  // wins, so callers must apply them oldest first.
  if (window.gameTopHUDAction != ToggleUIAction::None) {
    gameTopHUDAction = window.gameTopHUDAction;
  } else if (window.locationTopHUDAction != ToggleUIAction::None) {
    // Send looks at the game action first, so one left by an older window has to be cleared or
    // this newer location wish would be hidden behind it.
    gameTopHUDAction = ToggleUIAction::None;
    locationTopHUDAction = window.locationTopHUDAction;
    locationTopHUDLayer = window.overridenTopHudLayer;
    locationTopHUDHideOptions = window.hideOptions;
  } else {
    // With no top wish here, the action folded so far stands but its layer is dropped: after a
    // window asking Show on layer "X" and then one asking nothing, the result is Show with an
    // empty layer.
    locationTopHUDLayer.clear();
  }
  if (window.locationLeftHUDAction != ToggleUIAction::None) {
    locationLeftHUDAction = window.locationLeftHUDAction;
  }
  // The bottom follows the same precedence as the top, without hide options.
  if (window.gameBottomHUDAction != ToggleUIAction::None) {
    gameBottomHUDAction = window.gameBottomHUDAction;
  } else if (window.locationBottomHUDAction != ToggleUIAction::None) {
    gameBottomHUDAction = ToggleUIAction::None;
    locationBottomHUDAction = window.locationBottomHUDAction;
    locationBottomHUDLayer = window.overridenBottomHudLayer;
  } else {
    locationBottomHUDLayer.clear();
  }
}

namespace {

void Override(UIGroup group, bool visible, std::string layer = {},
              std::optional<std::vector<UIOption>> hideOptions = std::nullopt) {
  EvSetOverrideUI ev;
  ev.visibilityGroup = group;
  ev.visible = visible;
  ev.sortingLayerName = std::move(layer);
  ev.hideOptionsOrNull = std::move(hideOptions);
  EventManager::Broadcast(std::move(ev));
}

// Any action other than Show counts as hidden, None included, so Send checks for None before
// calling this.
void Override(UIGroup group, ToggleUIAction action, std::string layer = {},
              std::optional<std::vector<UIOption>> hideOptions = std::nullopt) {
  Override(group, action == ToggleUIAction::Show, std::move(layer), std::move(hideOptions));
}

void Reset(UIGroup group) { EventManager::Broadcast(EvResetOverrideUI{group}); }

}  // namespace

// Top, left and bottom are settled separately. A part with no wish is reset rather than skipped,
// which is what lifts the override of a window that has since gone.
void WindowHUDVisibilitySettings::Send() const {
  if (gameTopHUDAction != ToggleUIAction::None) {
    Override(UIGroup::LocationHUDTop, false);
    Override(UIGroup::GameHUDTop, gameTopHUDAction);
  } else if (locationTopHUDAction != ToggleUIAction::None) {
    Override(UIGroup::GameHUDTop, false);
    // A location top wish also hides the game's bottom HUD. This must go out before the bottom
    // part, which may send its own word for that group; with a location bottom wish it sends none
    // and this hide is the last one.
    Override(UIGroup::GameHUDBottom, false);
    Override(UIGroup::LocationHUDTop, locationTopHUDAction, locationTopHUDLayer,
             locationTopHUDHideOptions);
  } else {
    Reset(UIGroup::LocationHUDTop);
    Reset(UIGroup::GameHUDTop);
  }
  if (locationLeftHUDAction != ToggleUIAction::None) {
    Override(UIGroup::LocationHUDLeft, locationLeftHUDAction);
  } else {
    Reset(UIGroup::LocationHUDLeft);
  }
  if (gameBottomHUDAction != ToggleUIAction::None) {
    Override(UIGroup::LocationHUDBottom, false);
    Override(UIGroup::GameHUDBottom, gameBottomHUDAction);
  } else if (locationBottomHUDAction != ToggleUIAction::None) {
    Override(UIGroup::LocationHUDBottom, locationBottomHUDAction, locationBottomHUDLayer);
  } else {
    Reset(UIGroup::LocationHUDBottom);
    Reset(UIGroup::GameHUDBottom);
  }
}

// --- WindowsManager ---

void WindowsManager::Serialize(platform::Archive& a) {
  a.Field("catalog", catalog).Field("fader", fader).Field("windows", windows);
}

void WindowsManager::Awake() {
  if (!catalog.empty()) LoadCatalog(catalog);
}

void WindowsManager::LoadCatalog(const std::string& path) {
  // Without a running engine there is nowhere to read from, and the serialized fader and windows
  // stay as they are.
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) return;
  std::string error;
  const auto text = engine->ReadData(path, &error);
  if (!text) {
    platform::Log::Error("WindowsManager: " + error);
    return;
  }
  // Both malformed JSON and fields of the wrong shape surface as exceptions here; they are logged
  // and no fader is made.
  try {
    const platform::Json j = platform::ParseJson(*text, path);
    platform::Archive a(j, platform::ReadSite{path});
    a.Field("fader", fader).Field("windows", windows);
  } catch (const std::exception& e) {
    platform::Log::Error(std::string("WindowsManager: ") + e.what());
    return;
  }
  // If the manager is not enabled yet, OnEnable makes the fader later.
  if (IsActiveAndEnabled()) MakeFader();
}

std::vector<Window*> WindowsManager::Stacked() const {
  std::vector<Window*> out;
  for (const auto& ref : windowsStack_) {
    // Dead references are skipped but not removed, so the result can be shorter than StackedCount.
    if (Window* w = ref.Get()) out.push_back(w);
  }
  return out;
}

void WindowsManager::MakeFader() {
  // Both LoadCatalog and OnEnable call this, so an existing fader is kept and a second one is not
  // made.
  if (faderOrNull_.Get() || fader.Empty()) return;
  platform::GameObject* object = platform::Instantiate(fader.Get(), &GetTransform());
  faderOrNull_ = object ? object->GetComponent<WindowsFader>() : nullptr;
  if (object && !faderOrNull_.Get()) {
    platform::Log::Warning("WindowsManager: the fader template has no WindowsFader");
    // An object without the WindowsFader component would be untracked, so it is removed again at
    // once.
    platform::Destroy(object);
  }
}

void WindowsManager::OnEnable() {
  // The hook keeps a plain pointer to this manager, hence the IsAlive check; the returned handle
  // is what OnDisable needs to remove it. Requests from here take the same path as broadcast ones.
  levelHook_ = LevelShowWindowHook().Add([this](SyncOpenWindow& request) {
    if (IsAlive()) OnSyncOpenWindow(request);
  });
  EventManager::Subscribe<&WindowsManager::OnSyncOpenWindow>(this);
  EventManager::Subscribe<&WindowsManager::OnSyncGetTopWindow>(this);
  EventManager::Subscribe<&WindowsManager::OnSyncGetOrOpenWindow>(this);
  EventManager::Subscribe<&WindowsManager::OnSyncCloseWindow>(this);
  EventManager::Subscribe<&WindowsManager::OnWindowClosed>(this);
  EventManager::Subscribe<&WindowsManager::OnWindowDestroyed>(this);
  EventManager::Subscribe<&WindowsManager::OnSyncWindowsQueueState>(this);
  EventManager::Subscribe<&WindowsManager::OnSyncIsWindowOpened>(this);
  EventManager::Subscribe<&WindowsManager::OnCloseWindow>(this);
  EventManager::Subscribe<&WindowsManager::OnButtonUp>(this);
  EventManager::Subscribe<&WindowsManager::OnSyncCurrentWindow>(this);
  EventManager::Subscribe<&WindowsManager::OnSyncIsCurrentWindowHandleButtonBack>(this);
  MakeFader();
}

void WindowsManager::OnDisable() {
  LevelShowWindowHook().Remove(levelHook_);
  levelHook_ = 0;
  EventManager::Unsubscribe<&WindowsManager::OnSyncOpenWindow>(this);
  EventManager::Unsubscribe<&WindowsManager::OnSyncGetTopWindow>(this);
  EventManager::Unsubscribe<&WindowsManager::OnSyncGetOrOpenWindow>(this);
  EventManager::Unsubscribe<&WindowsManager::OnSyncCloseWindow>(this);
  EventManager::Unsubscribe<&WindowsManager::OnWindowClosed>(this);
  EventManager::Unsubscribe<&WindowsManager::OnWindowDestroyed>(this);
  EventManager::Unsubscribe<&WindowsManager::OnSyncWindowsQueueState>(this);
  EventManager::Unsubscribe<&WindowsManager::OnSyncIsWindowOpened>(this);
  EventManager::Unsubscribe<&WindowsManager::OnCloseWindow>(this);
  EventManager::Unsubscribe<&WindowsManager::OnButtonUp>(this);
  EventManager::Unsubscribe<&WindowsManager::OnSyncCurrentWindow>(this);
  EventManager::Unsubscribe<&WindowsManager::OnSyncIsCurrentWindowHandleButtonBack>(this);
  // Forgets the windows without closing them. Enabling again starts with empty lists and a newly
  // made fader.
  windowsStack_.clear();
  windowsContainer_.clear();
  if (WindowsFader* f = faderOrNull_.Get()) platform::Destroy(&f->GetGameObject());
  faderOrNull_ = nullptr;
}

// Handlers call this before relying on the lists, so that the back of the stack is a living window
// and emptiness means no window is left.
void WindowsManager::Prune() {
  // A window that died without its notice (its scene went) leaves both lists too.
  std::erase_if(windowsStack_, [](const platform::WeakRef<Window>& w) { return !w.Get(); });
  std::erase_if(windowsContainer_, [](const Live& l) { return !l.ref.Get(); });
}

// A closing window has already left the stack, so it does not count as a match and its id can be
// opened again.
Window* WindowsManager::FirstStacked(WindowID id) const {
  for (const auto& ref : windowsStack_) {
    if (Window* w = ref.Get(); w && w->id == id) return w;
  }
  return nullptr;
}

// Walks from the back because windows are appended as they open. A window that is still closing
// counts here.
Window* WindowsManager::NewestLive() const {
  for (auto it = windowsContainer_.rbegin(); it != windowsContainer_.rend(); ++it) {
    if (Window* w = it->ref.Get()) return w;
  }
  return nullptr;
}

// Reads the id from the template's data, so nothing is instantiated to find it. Only components of
// the first root are searched, and with duplicate ids the earlier template wins.
const platform::TemplateRef* WindowsManager::FindTemplate(WindowID id) const {
  for (const auto& ref : windows) {
    const auto data = ref.Get();
    if (!data || data->Roots().empty()) continue;
    for (const auto& component : data->Roots().front().components) {
      const auto it = component.settings.find("id");
      if (it != component.settings.end() && it->is_number_integer() &&
          it->get<int64_t>() == static_cast<int64_t>(id)) {
        return &ref;
      }
    }
  }
  return nullptr;
}

void WindowsManager::OnSyncOpenWindow(SyncOpenWindow& request) {
  Prune();
  // A stacked id is not opened twice, and request.window stays as the sender left it.
  // OnSyncGetOrOpenWindow is the request that hands back the existing window.
  if (FirstStacked(request.id)) return;
  request.window = OpenWindow(request.id);
}

void WindowsManager::OnSyncGetOrOpenWindow(SyncGetOrOpenWindow& request) {
  Prune();
  Window* window = FirstStacked(request.id);
  request.window = window ? window : OpenWindow(request.id);
}

void WindowsManager::OnSyncGetTopWindow(SyncGetTopWindow& request) {
  Prune();
  request.window = windowsStack_.empty() ? nullptr : windowsStack_.back().Get();
}

Window* WindowsManager::OpenWindow(WindowID id) {
  if (id == WindowID::Pause) {
    // A timed level whose clock has not run yet cannot be paused.
    SyncLevelTime time;
    // Equal times mean nothing has elapsed: 60000 left of 60000 refuses the pause, 59000 of 60000
    // allows it. A total of 0 is let through as untimed.
    EventManager::SyncBroadcast(time);
    if (time.timeLeftInMS == time.timeToCompleteInMS && time.timeToCompleteInMS != 0) {
      return nullptr;
    }
  }
  platform::Log::Debug("######### OPEN WINDOW " + std::string(ToString(id)));
  const platform::TemplateRef* ref = FindTemplate(id);
  if (!ref) {
    LogTemplate::WarningFormat("Window not found. Id :{0}", id);
    return nullptr;
  }
  // Must be taken before the new window joins the container, or the window would be placed
  // relative to itself.
  Window* previous = NewestLive();
  platform::GameObject* object = platform::Instantiate(ref->Get(), &GetTransform());
  Window* window = object ? object->GetComponent<Window>() : nullptr;
  if (!window) {
    LogTemplate::WarningFormat("Window not found. Id :{0}", id);
    if (object) platform::Destroy(object);
    return nullptr;
  }
  // The broadcasts below run other code that may destroy the window, so its life is watched from
  // here and null is returned if it ended.
  const LifeToken life = window->Life();
  windowsContainer_.push_back({window, platform::WeakRef<Window>(window)});
  windowsStack_.emplace_back(window);
  // Orders run 2, 7, 12 when windows open on top of each other. The step of 5 leaves room for the
  // backdrop one below its window, such as 6 under 7. Counting from the newest live window keeps
  // the new one above a window that is still closing.
  window->SetSortingOrder(previous ? previous->SortingOrder() + 5 : 2);
  EventManager::Broadcast(EvWindowsQueueStateChanged{false});
  // Needs the window on the stack already, as the fold reads its wishes from there.
  UpdateHUD();
  if (!life.Alive()) return nullptr;
  WindowsFader* f = faderOrNull_.Get();
  // A window that wants no backdrop leaves it where it is, under an older window or switched off.
  if (window->requireFader && f) {
    f->UpdateState(true, window->SortingOrder() - 1, window->SortingLayerId());
  }
  return window;
}

// Folds from scratch each time, so a window's wishes disappear once it is off the stack. An empty
// stack sends nothing but resets.
void WindowsManager::UpdateHUD() const {
  WindowHUDVisibilitySettings settings;
  for (const auto& ref : windowsStack_) {
    if (const Window* w = ref.Get()) settings.ApplyWindow(*w);
  }
  settings.Send();
}

void WindowsManager::ValidateFader() {
  WindowsFader* f = faderOrNull_.Get();
  if (!f) return;
  // Searches from the top down. With a window at 2 that wants the backdrop and one at 7 that does
  // not, the backdrop goes to order 1.
  for (auto it = windowsStack_.rbegin(); it != windowsStack_.rend(); ++it) {
    const Window* w = it->Get();
    if (w && w->requireFader) {
      f->UpdateState(true, w->SortingOrder() - 1, w->SortingLayerId());
      return;
    }
  }
  f->UpdateState(false, 0, 0);
}

void WindowsManager::OnSyncCloseWindow(SyncCloseWindow& request) {
  Prune();
  Window* window = FirstStacked(request.id);
  if (!window) return;
  // Closing can end the window's life at once; the sender then gets no pointer to it.
  const LifeToken life = window->Life();
  window->Close();
  if (life.Alive()) request.window = window;
}

void WindowsManager::OnCloseWindow(const EvCloseWindow& ev) {
  Prune();
  if (Window* window = FirstStacked(ev.id)) window->Close();
}

void WindowsManager::OnSyncWindowsQueueState(SyncWindowsQueueState& request) {
  Prune();
  // Closing windows still count, so this turns true after the last one is destroyed, not when it
  // starts to close.
  request.isEmpty = windowsContainer_.empty();
}

void WindowsManager::OnSyncIsWindowOpened(SyncIsWindowOpened& request) {
  Prune();
  // Asks the container, so a window is reported as opened while it closes, even though
  // OnSyncOpenWindow would already accept its id again.
  request.opened = std::any_of(windowsContainer_.begin(), windowsContainer_.end(), [&](const Live& l) {
    const Window* w = l.ref.Get();
    return w && w->id == request.id;
  });
}

void WindowsManager::OnSyncCurrentWindow(SyncCurrentWindow& request) {
  // With no live window the request keeps the value its sender gave it.
  if (Window* w = NewestLive()) request.currentWindow = w;
}

void WindowsManager::OnSyncIsCurrentWindowHandleButtonBack(
    SyncIsCurrentWindowHandleButtonBack& request) {
  if (const Window* w = NewestLive()) request.success = w->canBeClosedByButtonBack;
}

void WindowsManager::OnWindowClosed(const EvWindowClosed& ev) {
  const WindowID id = ev.window ? ev.window->id : WindowID::None;
  LogUtils::LogTraceGreenFormat("Close window {0}", id);
  const auto it = std::find_if(windowsStack_.begin(), windowsStack_.end(),
                               [&](const auto& ref) { return ref.Get() == ev.window; });
  if (it == windowsStack_.end()) {
    LogTemplate::WarningFormat("Unknown window closed {0}", id);
    return;
  }
  // Off the stack but still in the container: the backdrop moves now, while the HUD waits for
  // OnWindowDestroyed.
  windowsStack_.erase(it);
  ValidateFader();
}

void WindowsManager::OnWindowDestroyed(const EvWindowDestroyed& ev) {
  // Covers a window destroyed without having reported that it closed.
  std::erase_if(windowsStack_, [&](const auto& ref) {
    Window* w = ref.Get();
    return !w || w == ev.window;
  });
  // Matched by the stored address, which still works if the weak reference already reads null.
  const auto it = std::find_if(windowsContainer_.begin(), windowsContainer_.end(),
                               [&](const Live& l) { return l.identity == ev.window; });
  if (it == windowsContainer_.end()) {
    LogTemplate::WarningFormat("Unknown window destroyed {0}",
                               ev.window ? ev.window->id : WindowID::None);
  } else {
    // Worked out before the erase, which invalidates the iterator.
    const bool newest = it + 1 == windowsContainer_.end();
    windowsContainer_.erase(it);
    // When an older window goes from beneath a newer one, the HUD is left alone. The last
    // remaining window is necessarily the newest, so the check for an empty container can sit
    // inside this branch.
    if (newest) {
      UpdateHUD();
      if (windowsContainer_.empty()) EventManager::Broadcast(EvWindowsQueueStateChanged{true});
    }
  }
  ValidateFader();
}

void WindowsManager::OnButtonUp(const EvButtonUp& ev) {
  if (ev.code != kBackKeyCode) return;
  Prune();
  if (!windowsStack_.empty()) {
    Window* top = windowsStack_.back().Get();
    // A top window that refuses the back key, or is already closed, does not end the handling: the
    // key goes on to the question below.
    if (top && top->canBeClosedByButtonBack && !top->Closed()) {
      top->CloseWithBackwardActions();
      return;
    }
  }
  // Lets listeners name a window to open on the back key; None means nobody wants one.
  SyncNeedOpenWindowOnBackButton need;
  EventManager::SyncBroadcast(need);
  if (need.windowId == WindowID::None) return;
  // A live, unclosed window with that id means there is nothing to open; one that has closed does
  // not stand in the way.
  for (const Live& l : windowsContainer_) {
    const Window* w = l.ref.Get();
    if (w && w->id == need.windowId && !w->Closed()) return;
  }
  SyncOpenWindow open;
  open.id = need.windowId;
  // Sent as an ordinary request, so it passes the same stack check as those from other senders.
  EventManager::SyncBroadcast(open);
}

}  // namespace tc
