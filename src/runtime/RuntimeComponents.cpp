#include "runtime/RuntimeComponents.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/EngineComponents.h"
#include "runtime/CurveAnimation.h"
#include "runtime/DisposableWraper.h"
#include "runtime/ObjectExtensions.h"
#include "runtime/Singleton.h"
#include "runtime/TemplateSlot.h"

namespace tc {

void RegisterRuntimeComponents() {
  platform::RegisterEngineComponents();
  platform::RegisterAudioComponents();
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<Singleton>("Singleton");
  registry.Register<TemplateSlot>("TemplateSlot").Method<&TemplateSlot::Toggle>("Toggle");
  registry.Register<DisposableWraper>("DisposableWraper")
      .Method<&DisposableWraper::Dispose>("Dispose");
  registry.Register<ObjectExtensions>("ObjectExtensions")
      .Method<&ObjectExtensions::SetInactive>("SetInactive");
  registry.Register<CurveAnimation>("CurveAnimation")
      .Method<&CurveAnimation::StartAnimation>("StartAnimation");
}

}  // namespace tc
