#include "ui/WindowsManager.h"

#include <algorithm>

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "runtime/LogUtils.h"

namespace tc {

void WindowsManager::Serialize(platform::Archive& a) { a.Field("windows", windows); }

void WindowsManager::OnEnable() {
  EventManager::Subscribe<&WindowsManager::OnSyncOpenWindow>(this);
  EventManager::Subscribe<&WindowsManager::OnSyncCloseWindow>(this);
  EventManager::Subscribe<&WindowsManager::OnWindowClosed>(this);
  EventManager::Subscribe<&WindowsManager::OnWindowDestroyed>(this);
  EventManager::Subscribe<&WindowsManager::OnSyncWindowsQueueState>(this);
  EventManager::Subscribe<&WindowsManager::OnCloseWindow>(this);
}

void WindowsManager::OnDisable() {
  EventManager::Unsubscribe<&WindowsManager::OnSyncOpenWindow>(this);
  EventManager::Unsubscribe<&WindowsManager::OnSyncCloseWindow>(this);
  EventManager::Unsubscribe<&WindowsManager::OnWindowClosed>(this);
  EventManager::Unsubscribe<&WindowsManager::OnWindowDestroyed>(this);
  EventManager::Unsubscribe<&WindowsManager::OnSyncWindowsQueueState>(this);
  EventManager::Unsubscribe<&WindowsManager::OnCloseWindow>(this);
  windowsStack_.clear();
  windowsContainer_.clear();
}

void WindowsManager::Prune() {
  // A window that died without its notice (its scene went) leaves the stack too.
  std::erase_if(windowsStack_, [](const platform::WeakRef<Window>& w) { return !w.Get(); });
}

Window* WindowsManager::FirstStacked(WindowID id) const {
  for (const auto& ref : windowsStack_) {
    if (Window* w = ref.Get(); w && w->id == id) return w;
  }
  return nullptr;
}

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
  if (FirstStacked(request.id)) return;
  request.window = OpenWindow(request.id);
}

Window* WindowsManager::OpenWindow(WindowID id) {
  platform::Log::Info("######### OPEN WINDOW " + ToString(id));
  const platform::TemplateRef* ref = FindTemplate(id);
  if (!ref) {
    LogTemplate::WarningFormat("Window not found. Id :{0}", id);
    return nullptr;
  }
  Window* previous = windowsContainer_.empty() ? nullptr : windowsContainer_.back();
  platform::GameObject* object = platform::Instantiate(ref->Get(), &GetTransform());
  Window* window = object ? object->GetComponent<Window>() : nullptr;
  if (!window) {
    LogTemplate::WarningFormat("Window not found. Id :{0}", id);
    if (object) platform::Destroy(object);
    return nullptr;
  }
  windowsContainer_.push_back(window);
  windowsStack_.emplace_back(window);
  window->SetSortingOrder(previous ? previous->SortingOrder() + 5 : 2);
  EventManager::Broadcast(EvWindowsQueueStateChanged{false});
  return window;
}

void WindowsManager::OnSyncCloseWindow(SyncCloseWindow& request) {
  Prune();
  Window* window = FirstStacked(request.id);
  if (!window) return;
  window->Close();
  request.window = window;
}

void WindowsManager::OnCloseWindow(const EvCloseWindow& ev) {
  Prune();
  if (Window* window = FirstStacked(ev.id)) window->Close();
}

void WindowsManager::OnSyncWindowsQueueState(SyncWindowsQueueState& request) {
  request.isEmpty = windowsContainer_.empty();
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
  windowsStack_.erase(it);
}

void WindowsManager::OnWindowDestroyed(const EvWindowDestroyed& ev) {
  std::erase_if(windowsStack_, [&](const auto& ref) {
    Window* w = ref.Get();
    return !w || w == ev.window;
  });
  const auto it = std::find(windowsContainer_.begin(), windowsContainer_.end(), ev.window);
  if (it == windowsContainer_.end()) {
    LogTemplate::WarningFormat("Unknown window destroyed {0}",
                               ev.window ? ev.window->id : WindowID::None);
    return;
  }
  windowsContainer_.erase(it);
  if (windowsContainer_.empty()) EventManager::Broadcast(EvWindowsQueueStateChanged{true});
}

}  // namespace tc
