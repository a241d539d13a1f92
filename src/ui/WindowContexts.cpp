/*
 * Maps window class names to the functions that hand those windows their context. A window is
 * looked up by its registered component type name, so that string must match the one given to
 * Register.
 */
#include "ui/WindowContexts.h"

#include <vector>

#include "platform/engine/ComponentRegistry.h"

namespace tc {

namespace {
// Built on first use, so a Register call made during static initialisation finds the table ready.
std::vector<WindowContexts::Entry>& Entries() {
  static std::vector<WindowContexts::Entry> entries;
  return entries;
}
}  // namespace

void WindowContexts::Register(std::string className, std::string contextName, InitFn init) {
  // Registering a name again replaces its entry, so each class name appears once.
  for (Entry& e : Entries()) {
    if (e.className == className) {
      e = {std::move(className), std::move(contextName), std::move(init)};
      return;
    }
  }
  Entries().push_back({std::move(className), std::move(contextName), std::move(init)});
}

const WindowContexts::Entry* WindowContexts::Find(std::string_view className) {
  for (const Entry& e : Entries()) {
    if (e.className == className) return &e;
  }
  return nullptr;
}

const WindowContexts::Entry* WindowContexts::FindFor(const Window& window) {
  if (const Entry* own = Find(ClassOf(window))) return own;
  // Reached when the window's own class has no entry; component types missing from the registry
  // are skipped.
  for (const auto& component : window.GetGameObject().Components()) {
    const platform::Component& beside = *component;
    const platform::ComponentType* type = platform::ComponentRegistry::Instance().FindByType(typeid(beside));
    if (!type) continue;
    if (const Entry* beside = Find(type->Name())) return beside;
  }
  return nullptr;
}

std::string WindowContexts::ClassOf(const Window& window) {
  const platform::ComponentType* type =
      platform::ComponentRegistry::Instance().FindByType(typeid(window));
  return type ? type->Name() : "Window";
}

}  // namespace tc
