/*
 * Registers Camera under the name "Camera" in the shared ComponentRegistry, so data can name it.
 */
#include "platform/engine/EngineComponents.h"

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"

namespace tc::platform {

void RegisterEngineComponents() {
  auto& registry = ComponentRegistry::Instance();
  registry.Register<Camera>("Camera");
}

}  // namespace tc::platform
