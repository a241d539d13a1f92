#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "events/Liveness.h"

namespace tc::platform {

class Component;

// A component method that data can bind to an event; `arg` points at the event's value (or
// is ignored by methods without an argument).
using BoundMethod = void (*)(Component& target, const void* arg);

// An event with one argument whose handlers are bound in data (a component method on an
// object found by a relative path) or added in code. Handlers run in the order they were
// bound; a handler whose owner is destroyed is skipped.
class BindableEventBase {
 public:
  // One binding as written in data.
  struct Binding {
    // Object path relative to the component's own object; ".." above a root reaches the
    // other roots of the same file.
    std::string target = ".";
    std::string component;  // registered component type on that object
    std::string method;     // registered method of that type
    friend bool operator==(const Binding&, const Binding&) = default;
  };

  virtual ~BindableEventBase() = default;
  // The argument type handlers receive; typeid(void) for none.
  virtual std::type_index ArgType() const = 0;

  const std::vector<Binding>& Bindings() const { return bindings_; }
  void SetBindings(std::vector<Binding> bindings) { bindings_ = std::move(bindings); }
  // Attaches a resolved binding.
  void BindMethod(Component& target, BoundMethod method);

  int ListenerCount() const { return listeners_ ? static_cast<int>(listeners_->size()) : 0; }
  void RemoveAllListeners() { listeners_.reset(); }
  // Drops the handlers added in code; the ones bound in data stay.
  void RemoveRuntimeListeners();

 protected:
  struct Listener {
    std::function<void(const void*)> fn;
    Component* target = nullptr;
    BoundMethod method = nullptr;
    LifeToken life;
  };
  void Append(Listener listener);
  void InvokeRaw(const void* arg) const;

 private:
  // Shared with invocations in progress, so a handler may add or remove handlers.
  std::shared_ptr<std::vector<Listener>> listeners_;
  std::vector<Binding> bindings_;
};

template <class A>
class BindableEvent : public BindableEventBase {
 public:
  using Arg = A;

  void AddListener(std::function<void(const A&)> fn, LifeToken life = {}) {
    Listener l;
    l.fn = [f = std::move(fn)](const void* arg) { f(*static_cast<const A*>(arg)); };
    l.life = std::move(life);
    Append(std::move(l));
  }
  void Invoke(const A& value) const { InvokeRaw(&value); }
  std::type_index ArgType() const override { return typeid(A); }
};

}  // namespace tc::platform
