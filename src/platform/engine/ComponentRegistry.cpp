/*
 * Stores component types under their data names, with a second index by C++ type pointing at the
 * same entries. The name map owns each entry through a unique_ptr, so references handed out by
 * registration stay valid as more types are added.
 */
#include "platform/engine/ComponentRegistry.h"

#include "platform/engine/Log.h"

namespace tc::platform {

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  const auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

std::vector<std::string> ComponentType::MethodNames() const {
  std::vector<std::string> out;
  for (const auto& [name, entry] : methods_) {
    // The multimap keeps equal names adjacent, so comparing with the last one added is enough: two
    // SetValue overloads give one name.
    if (out.empty() || out.back() != name) out.push_back(name);
  }
  return out;
}

std::vector<const ComponentType*> ComponentRegistry::Types() const {
  std::vector<const ComponentType*> out;
  out.reserve(byName_.size());
  for (const auto& [name, type] : byName_) out.push_back(type.get());
  return out;
}

const ComponentType* ComponentRegistry::FindByType(std::type_index type) const {
  const auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

ComponentType& ComponentRegistry::Add(std::string name, std::type_index type,
                                      std::unique_ptr<Component> (*create)(),
                                      bool (*isInstance)(const Component&)) {
  if (const auto it = byName_.find(name); it != byName_.end()) {
    if (it->second->Type() != type) {
      Log::Error("ComponentRegistry: \"" + name + "\" is already another type; kept the first");
    }
    return *it->second;
  }
  // The constructor is private and open to this class as a friend; make_unique could not call it.
  auto entry = std::unique_ptr<ComponentType>(new ComponentType(name, type, create, isInstance));
  ComponentType& ref = *entry;
  // emplace keeps an existing entry, so a type registered under two names is found by type as the
  // first.
  byType_.emplace(type, &ref);
  byName_.emplace(std::move(name), std::move(entry));
  return ref;
}

}  // namespace tc::platform
