#include "ui/Window.h"

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"

namespace tc {

void Window::Serialize(platform::Archive& a) {
  a.Field("canBeClosedByButtonBack", canBeClosedByButtonBack)
      .Field("requireFader", requireFader)
      .Field("id", id)
      .Field("closeDurationMs", closeDurationMs);
}

void Window::Close() {
  if (closed_) return;
  closed_ = true;
  EventManager::Broadcast(EvWindowClosed{this});
}

void Window::Update() {
  if (!closed_ || GetGameObject().IsDestroyed()) return;
  closingSeconds_ += platform::Time::unscaledDeltaTime;
  if (closingSeconds_ * 1000.f >= static_cast<float>(closeDurationMs)) {
    platform::Destroy(&GetGameObject());
  }
}

void Window::OnDestroy() { EventManager::Broadcast(EvWindowDestroyed{this}); }

}  // namespace tc
