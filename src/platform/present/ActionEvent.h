#pragma once

#include <functional>
#include <typeindex>

#include "platform/engine/BindableEvent.h"

namespace tc::platform {

// An event without an argument (a button's click); data binds it to methods that take
// nothing.
class ActionEvent : public BindableEventBase {
 public:
  void AddListener(std::function<void()> fn, LifeToken life = {}) {
    Listener l;
    l.fn = [f = std::move(fn)](const void*) { f(); };
    l.life = std::move(life);
    Append(std::move(l));
  }
  void Invoke() const { InvokeRaw(nullptr); }
  std::type_index ArgType() const override { return typeid(void); }
};

}  // namespace tc::platform
