#include "services/ServicesComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "services/AdManager.h"
#include "services/FunnelController.h"
#include "services/IAPHandler.h"
#include "services/NimbrelConsumabledDescProvider.h"
#include "services/NimbrelGDPRListener.h"
#include "services/NimbrelSDKController.h"
#include "services/RemoteStatistics.h"

namespace tc {

void RegisterServicesComponents() {
  platform::ComponentRegistry::Instance().Register<NimbrelGDPRListener>("NimbrelGDPRListener");
  platform::ComponentRegistry::Instance().Register<NimbrelSDKController>("NimbrelSDKController");
  platform::ComponentRegistry::Instance().Register<FunnelController>("FunnelController");
  platform::ComponentRegistry::Instance().Register<NimbrelConsumabledDescProvider>(
      "NimbrelConsumabledDescProvider");
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<IAPHandler>("IAPHandler");
  registry.Register<IAPRestoreController>("IAPRestoreController");
  registry.Register<AdManager>("AdManager");
  registry.Register<AdMediationController>("AdMediationController");
  registry.Register<RewardedAdhandler>("RewardedAdhandler");
  registry.Register<NimbrelAdController>("NimbrelAdController");
  registry.Register<RemoteStatistics>("RemoteStatistics");
}

}  // namespace tc
