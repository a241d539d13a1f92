#include "services/ServicesComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "services/FunnelController.h"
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
  platform::ComponentRegistry::Instance().Register<RemoteStatistics>("RemoteStatistics");
}

}  // namespace tc
