#include "services/ServicesComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "services/AdManager.h"
#include "services/AppleSignInManager.h"
#include "services/AnalyticsControllers.h"
#include "services/FunnelController.h"
#include "services/IAPHandler.h"
#include "services/LocalPushNotificationController.h"
#include "services/Localization.h"
#include "services/NimbrelConsumabledDescProvider.h"
#include "services/NimbrelGDPRListener.h"
#include "services/NimbrelSDKController.h"
#include "services/RemoteStatistics.h"
#include "services/SplashScreens.h"
#include "ui/UiComponents.h"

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
  registry.Register<LocalPushNotificationController>("LocalPushNotificationController");
  registry.Register<AppleSignInManager>("AppleSignInManager");
  registry.Register<NimbrelAnalyticsController>("NimbrelAnalyticsController");
  registry.Register<EngineAnalyticsController>("EngineAnalyticsController");
  registry.Register<NimbrelSplashScreenController>("NimbrelSplashScreenController");
  registry.Register<NimbrelDailyBonusController>("NimbrelDailyBonusController");
  registry.Register<LocalizedText>("LocalizedText").Method<&LocalizedText::UpdateKey>("UpdateKey");
  registry.Register<LocalizedTextEmbedded>("LocalizedTextEmbedded");
  registry.Register<LimitedNumberProvider>("LimitedNumberProvider")
      .Method<&LimitedNumberProvider::UpdateValue>("UpdateValue");
  registry.Register<LocaleButton>("LocaleButton").Method<&LocaleButton::SetLocale>("SetLocale");
  RegisterWindow<SelectLocaleWindow>("SelectLocaleWindow");
  registry.Register<CurrentLocaleButton>("CurrentLocaleButton");
  LocalizationWrapper::InstallTimerTexts();
}

}  // namespace tc
