/*
 * Keeps an event's handlers in one shared list that is replaced, not altered, while an invocation
 * still holds it, so a running invocation walks the list as it stood when it began.
 */
#include "platform/engine/BindableEvent.h"

#include "platform/engine/Component.h"

namespace tc::platform {

void BindableEventBase::BindMethod(Component& target, BoundMethod method) {
  Listener l;
  l.target = &target;
  l.method = method;
  l.life = target.Life();
  Append(std::move(l));
}

void BindableEventBase::Append(Listener listener) {
  if (!listeners_) {
    listeners_ = std::make_shared<std::vector<Listener>>();
  } else if (listeners_.use_count() > 1) {
    // A second reference means an invocation is walking this list, and push_back could reallocate
    // it underneath.
    listeners_ = std::make_shared<std::vector<Listener>>(*listeners_);
  }
  listeners_->push_back(std::move(listener));
}

void BindableEventBase::RemoveRuntimeListeners() {
  if (!listeners_) return;
  // Invocations in progress keep walking their own copy.
  auto kept = std::make_shared<std::vector<Listener>>();
  for (const Listener& l : *listeners_) {
    if (l.method) kept->push_back(l);
  }
  listeners_ = std::move(kept);
}

void BindableEventBase::InvokeRaw(const void* arg) const {
  // This reference raises the use count that Append tests and keeps the list alive if a handler
  // clears the event.
  const auto list = listeners_;
  if (!list) return;
  for (const Listener& l : *list) {
    if (!l.life.Alive()) continue;
    if (l.method) {
      l.method(*l.target, arg);
    } else if (l.fn) {
      l.fn(arg);
    }
  }
}

}  // namespace tc::platform
