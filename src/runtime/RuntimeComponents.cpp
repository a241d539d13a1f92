#include "runtime/RuntimeComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/EngineComponents.h"
#include "runtime/DisposableWraper.h"
#include "runtime/ObjectExtensions.h"
#include "runtime/Singleton.h"
#include "runtime/TemplateSlot.h"

namespace tc {

void RegisterRuntimeComponents() {
  platform::RegisterEngineComponents();
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<Singleton>("Singleton");
  registry.Register<TemplateSlot>("TemplateSlot").Method<&TemplateSlot::Toggle>("Toggle");
  registry.Register<DisposableWraper>("DisposableWraper")
      .Method<&DisposableWraper::Dispose>("Dispose");
  registry.Register<ObjectExtensions>("ObjectExtensions")
      .Method<&ObjectExtensions::SetInactive>("SetInactive");
}

}  // namespace tc
