#include "app/AppComponents.h"

#include "app/LoadingView.h"
#include "app/SimpleSceneLoader.h"
#include "platform/engine/ComponentRegistry.h"
#include "runtime/RuntimeComponents.h"

namespace tc {

void RegisterAppComponents() {
  RegisterRuntimeComponents();
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<LoadingView>("LoadingView");
  registry.Register<SimpleSceneLoader>("SimpleSceneLoader")
      .Method<&SimpleSceneLoader::StartLoading>("StartLoading");
  registry.Register<ActiveSceneController>("ActiveSceneController");
}

}  // namespace tc
