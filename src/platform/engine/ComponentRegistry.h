#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/BindableEvent.h"
#include "platform/engine/GameObject.h"

namespace tc::platform {

namespace detail {
template <class>
struct BindableTraits;
template <class C>
struct BindableTraits<void (C::*)()> {
  using Class = C;
  using Arg = void;
};
template <class C, class A>
struct BindableTraits<void (C::*)(A)> {
  using Class = C;
  using Arg = std::remove_cvref_t<A>;
};
}  // namespace detail

// A component type data can name: how to make one, and the methods events can bind to.
class ComponentType {
 public:
  struct MethodEntry {
    std::type_index arg;  // typeid(void): binds to an event of any argument
    BoundMethod call;
  };

  const std::string& Name() const { return name_; }
  std::type_index Type() const { return type_; }
  std::unique_ptr<Component> Create() const { return create_(); }
  bool IsInstance(const Component& c) const { return isInstance_(c); }

  // Method<&T::Toggle>("Toggle"): a method taking nothing or one value. One name may serve
  // several argument types (SetValue(bool) and SetValue(float)); an event binds to the one
  // taking its own type.
  template <auto M>
  ComponentType& Method(std::string name) {
    using Traits = detail::BindableTraits<decltype(M)>;
    static_assert(std::is_base_of_v<Component, typename Traits::Class>);
    const std::type_index arg = typeid(typename Traits::Arg);
    auto [it, end] = methods_.equal_range(name);
    for (; it != end; ++it) {
      if (it->second.arg == arg) {
        it->second.call = &Call<M>;
        return *this;
      }
    }
    methods_.emplace(std::move(name), MethodEntry{arg, &Call<M>});
    return *this;
  }
  // The first method of that name.
  const MethodEntry* FindMethod(std::string_view name) const {
    const auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : &it->second;
  }
  // The method of that name taking `arg`, else one taking nothing; null when neither exists.
  const MethodEntry* FindMethod(std::string_view name, std::type_index arg) const {
    const MethodEntry* none = nullptr;
    for (auto [it, end] = methods_.equal_range(name); it != end; ++it) {
      if (it->second.arg == arg) return &it->second;
      if (it->second.arg == typeid(void)) none = &it->second;
    }
    return none;
  }
  // The names events can bind to, each once, in order.
  std::vector<std::string> MethodNames() const;

 private:
  friend class ComponentRegistry;
  ComponentType(std::string name, std::type_index type, std::unique_ptr<Component> (*create)(),
                bool (*isInstance)(const Component&))
      : name_(std::move(name)), type_(type), create_(create), isInstance_(isInstance) {}

  template <auto M>
  static void Call(Component& c, const void* arg) {
    using Traits = detail::BindableTraits<decltype(M)>;
    auto& target = static_cast<typename Traits::Class&>(c);
    if constexpr (std::is_void_v<typename Traits::Arg>) {
      (void)arg;
      (target.*M)();
    } else {
      (target.*M)(*static_cast<const typename Traits::Arg*>(arg));
    }
  }

  std::string name_;
  std::type_index type_;
  std::unique_ptr<Component> (*create_)();
  bool (*isInstance_)(const Component&);
  std::multimap<std::string, MethodEntry, std::less<>> methods_;
};

// Type name → component type, for scenes and prepared objects read from data. Registering a
// type again returns the existing entry.
class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  template <class T>
  ComponentType& Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>);
    return Add(
        std::move(name), typeid(T), [] { return std::unique_ptr<Component>(new T()); },
        [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
  }

  const ComponentType* Find(std::string_view name) const;
  const ComponentType* FindByType(std::type_index type) const;
  // Every registered type, by name.
  std::vector<const ComponentType*> Types() const;

 private:
  ComponentType& Add(std::string name, std::type_index type, std::unique_ptr<Component> (*create)(),
                     bool (*isInstance)(const Component&));

  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName_;
  std::map<std::type_index, ComponentType*> byType_;
};

}  // namespace tc::platform
