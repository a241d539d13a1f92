#include "ui/Window.h"

#include <algorithm>

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "runtime/CommandReaper.h"
#include "runtime/EasingFunction.h"

namespace tc {

void Window::Serialize(platform::Archive& a) {
  a.Field("canBeClosedByButtonBack", canBeClosedByButtonBack)
      .Field("requireFader", requireFader)
      .Field("id", id)
      .Field("closeDurationMs", closeDurationMs)
      .Field("openDurationMs", openDurationMs)
      .Field("panel", panel);
}

void Window::SetSortingOrder(int32_t order) {
  sortingOrder_ = order;
  if (auto* canvas = GetComponent<platform::Canvas>()) canvas->SetSortingOrder(order);
}

void Window::Awake() { ShowAppearance(openDurationMs > 0 ? 0.f : 1.f, true); }

void Window::Close() {
  if (closed_) return;
  closed_ = true;
  EventManager::Broadcast(EvWindowClosed{this});
}

void Window::Update() {
  if (GetGameObject().IsDestroyed()) return;
  if (!closed_) {
    if (openingSeconds_ * 1000.f >= static_cast<float>(openDurationMs)) return;
    openingSeconds_ += platform::Time::unscaledDeltaTime;
    ShowAppearance(std::min(1.f, openingSeconds_ * 1000.f / static_cast<float>(openDurationMs)),
                   true);
    return;
  }
  closingSeconds_ += platform::Time::unscaledDeltaTime;
  const float closed =
      closeDurationMs > 0 ? closingSeconds_ * 1000.f / static_cast<float>(closeDurationMs) : 1.f;
  if (closed >= 1.f) {
    platform::Destroy(&GetGameObject());
    return;
  }
  ShowAppearance(1.f - closed, false);
}

void Window::ShowAppearance(float shown, bool opening) {
  if (auto* group = GetComponent<platform::CanvasGroup>()) {
    group->alpha = shown;
    // A window on its way out takes no more taps.
    group->blocksRaycasts = opening;
  }
  if (platform::GameObject* p = panel.Resolve(*this)) {
    const float scale =
        opening ? EasingFunction::EaseOutBack(0.85f, 1.f, shown) : 0.95f + 0.05f * shown;
    p->GetTransform().SetLocalScale({scale, scale, 1.f});
  }
}

void Window::OnDestroy() {
  // The engine's destruction step is no executor: a wait this news completes, and whatever
  // its flow clears, is freed only once every listener has heard it.
  RetireScope scope;
  EventManager::Broadcast(EvWindowDestroyed{this});
}

}  // namespace tc
