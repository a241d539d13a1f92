/*
 * Binds class names and method names, as texts, to the C++ components of the online services, so
 * that scene data can refer to them. RegisterServicesComponents also installs the sharing
 * functions of the results window, calls RegisterTextComponents for the labels, and registers a
 * reader that puts the login window into a named panel. RegisterTextComponents stands alone for
 * callers that need the localized texts without the services. The registrations go to shared
 * registries and keep no state here.
 */
#include "services/ServicesComponents.h"

#include <optional>
#include <string>

#include "platform/engine/ComponentRegistry.h"
#include "services/AdManager.h"
#include "services/AppleSignInManager.h"
#include "services/AvatarLoading.h"
#include "services/AnalyticsControllers.h"
#include "services/FBActions.h"
#include "services/FBRewardController.h"
#include "services/FBRewardView.h"
#include "services/FacebookConnectRewardWindow.h"
#include "services/CloudServicesActions.h"
#include "services/FunnelController.h"
#include "services/LeaderBoardPanel.h"
#include "services/LifeGiftController.h"
#include "services/IAPHandler.h"
#include "services/InboxWindow.h"
#include "services/LocalPushNotificationController.h"
#include "services/Localization.h"
#include "services/RateTheAppWindow.h"
#include "services/NimbrelConsumabledDescProvider.h"
#include "services/NimbrelGDPRListener.h"
#include "services/NimbrelSDKController.h"
#include "services/RemoteStatistics.h"
#include "services/SplashScreens.h"
#include "ui/UiComponents.h"
#include "ui/WindowContexts.h"
#include "ui/windows/LevelRewardWindows.h"
#include "ui/windows/NimbrelLoginWindow.h"

namespace tc {

// RegisterServicesComponents runs this too, so a caller of that function already has the text
// components. The quoted names are what scene data uses: the compiler checks the method pointer
// but not the text beside it, so after renaming a C++ method the text must still match the scenes.
void RegisterTextComponents() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<LocalizedText>("LocalizedText")
      .Method<&LocalizedText::UpdateKey>("UpdateKey")
      .Method<&LocalizedText::UpdateArgs>("UpdateArgs")
      .Method<&LocalizedText::UpdateText>("UpdateText");
  registry.Register<LocalizedTextEmbedded>("LocalizedTextEmbedded");
  registry.Register<LimitedNumberProvider>("LimitedNumberProvider")
      .Method<&LimitedNumberProvider::UpdateValue>("UpdateValue");
  // Timer units and keyed formats read the same texts.
  LocalizationWrapper::InstallTimerTexts();
}

void RegisterServicesComponents() {
  // The results window shares through the social layer's own checks, in the player's language.
  ResultsSharing::Installed() = {
      [] { return LocalizationSettings::Current().GetPlayerLocale().isoCode; },
      [](std::string link, std::function<void()> done) {
        // Link and callback are handed on by move; this function keeps neither.
        FBActions::ShareFacebookLink(std::move(link), std::move(done));
      }};
  // A component registered without a Method entry offers no method by name. To let scene data call
  // one, add it to the chain here.
  platform::ComponentRegistry::Instance().Register<NimbrelGDPRListener>("NimbrelGDPRListener");
  platform::ComponentRegistry::Instance().Register<NimbrelSDKController>("NimbrelSDKController");
  platform::ComponentRegistry::Instance().Register<FunnelController>("FunnelController");
  platform::ComponentRegistry::Instance().Register<NimbrelConsumabledDescProvider>(
      "NimbrelConsumabledDescProvider");
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<IAPHandler>("IAPHandler");
  // RestorePurchase is reached by name, unlike anything on the handler registered before it, which
  // exposes no method.
  registry.Register<IAPRestoreController>("IAPRestoreController")
      .Method<&IAPRestoreController::RestorePurchase>("RestorePurchase");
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
  // Sits among the service components so that their scenes find the label classes as well, along
  // with the timer texts it installs.
  RegisterTextComponents();
  registry.Register<LocaleButton>("LocaleButton").Method<&LocaleButton::SetLocale>("SetLocale");
  RegisterWindow<SelectLocaleWindow>("SelectLocaleWindow");
  // RateTheApp is not offered by name because it needs a rating. The stars supply it: Tap,
  // registered below, passes the star's own number to the window.
  RegisterWindow<RateTheAppWindow>("RateTheAppWindow")
      .Method<&RateTheAppWindow::CancelRateTheApp>("CancelRateTheApp");
  registry.Register<RateTheAppStar>("RateTheAppStar").Method<&RateTheAppStar::Tap>("Tap");
  registry.Register<CloudServicesActions>("CloudServicesActions")
      .Method<&CloudServicesActions::ToggleLogin>("ToggleLogin")
      .Method<&CloudServicesActions::ShowAchievements>("ShowAchievements");
  registry.Register<CurrentLocaleButton>("CurrentLocaleButton");
  registry.Register<LeaderBoardPanel>("LeaderBoardPanel");
  registry.Register<LeaderBoardElement>("LeaderBoardElement").Method<&LeaderBoardElement::OnClick>("OnClick");
  // Windows go through RegisterWindow instead of the plain registry call; its result takes Method
  // entries in the same way.
  RegisterWindow<InboxWindow>("InboxWindow")
      .Method<&InboxWindow::OpenAppRequestsTab>("OpenAppRequestsTab")
      .Method<&InboxWindow::OpenFriendsTab>("OpenFriendsTab")
      .Method<&InboxWindow::ButtonProcessAllRequests>("ButtonProcessAllRequests")
      .Method<&InboxWindow::ButtonGiftAllFriends>("ButtonGiftAllFriends");
  registry.Register<InboxPanel>("InboxPanel");
  registry.Register<InboxElement>("InboxElement").Method<&InboxElement::OnClick>("OnClick");
  registry.Register<InboxState>("InboxState");
  registry.Register<AvatarLoadingController>("AvatarLoadingController");
  registry.Register<AvatarLoader>("AvatarLoader");
  // The two scroll states belong to a separate registry for state behaviours, so looking them up
  // among the components would not find them.
  platform::StateBehaviourRegistry::Register<ScrollElementUpState>("ScrollElementUpState");
  platform::StateBehaviourRegistry::Register<ScrollElementDownState>("ScrollElementDownState");
  registry.Register<FBRewardController>("FBRewardController");
  registry.Register<LifeGiftController>("LifeGiftController");
  RegisterWindow<FacebookConnectRewardWindow>("FacebookConnectRewardWindow")
      .Method<&FacebookConnectRewardWindow::CollectRewardAndClose>("CollectRewardAndClose");
  // The handlers of the different login panels all sit on this one window class, so a button in
  // any of these panels names its handler on the window itself.
  RegisterWindow<NimbrelLoginWindow>("NimbrelLoginWindow")
      .Method<&NimbrelLoginWindow::OnMerge>("OnMerge")
      .Method<&NimbrelLoginWindow::OnMergeRetryButton>("OnMergeRetryButton")
      .Method<&NimbrelLoginWindow::OnSelectLoginAsFacebook>("OnSelectLoginAsFacebook")
      .Method<&NimbrelLoginWindow::OnReloginStateButton>("OnReloginStateButton")
      .Method<&NimbrelLoginWindow::OnLockedStateButtonOk>("OnLockedStateButtonOk")
      .Method<&NimbrelLoginWindow::OnMergeLocal>("OnMergeLocal")
      .Method<&NimbrelLoginWindow::OnMergeRemote>("OnMergeRemote")
      .Method<&NimbrelLoginWindow::OnLoginAsFacebook>("OnLoginAsFacebook")
      .Method<&NimbrelLoginWindow::OnKeepLocalProfile>("OnKeepLocalProfile")
      .Method<&NimbrelLoginWindow::OnRelogin>("OnRelogin")
      .Method<&NimbrelLoginWindow::OnReloginLogout>("OnReloginLogout");
  // Headless pictures name the panel to show, as a name or as {"panel", "socialId"}: the
  // question about the server's profile shows that account's picture.
  WindowContexts::Register("NimbrelLoginWindow", "panel name",
                           [](Window& window, const platform::Json& json, std::string& error) {
                             auto* login = dynamic_cast<NimbrelLoginWindow*>(&window);
                             // A window of another class is left as it is, and that counts as
                             // success.
                             if (!login) return true;
                             // Points at the value that should hold the panel name: the JSON
                             // itself when it is a plain text, the "panel" entry when it is an
                             // object, or null when an object lacks that entry.
                             const platform::Json* name = &json;
                             std::optional<std::string> socialId;
                             if (json.is_object()) {
                               const auto panelIt = json.find("panel");
                               const auto idIt = json.find("socialId");
                               name = panelIt != json.end() ? &*panelIt : nullptr;
                               if (idIt != json.end()) {
                                 // Checked before get, which would throw on a number. An id has to
                                 // be written as "42", not 42.
                                 if (!idIt->is_string()) {
                                   error = "socialId is not a text: " + idIt->dump();
                                   return false;
                                 }
                                 socialId = idIt->get<std::string>();
                               }
                             }
                             // A missing name, a value that is not a text and an unknown name all
                             // end as None, so one check below covers the three. The number 5
                             // gives "no panel named 5", an object without "panel" gives "no panel
                             // named (none)".
                             const auto panel = name && name->is_string()
                                                    ? NimbrelLoginWindow::PanelNamed(name->get<std::string>())
                                                    : NimbrelLoginWindow::Panel::None;
                             if (panel == NimbrelLoginWindow::Panel::None) {
                               error = "no panel named " + (name ? name->dump() : std::string("(none)"));
                               return false;
                             }
                             // Refusing the pair keeps an id from being silently ignored:
                             // {"panel": "awaitState", "socialId": "42"} is an error rather than a
                             // waiting panel without the picture.
                             if (socialId && panel != NimbrelLoginWindow::Panel::sureWantToLoseLocalProfileState) {
                               error = "only the sureWantToLoseLocalProfileState panel shows a socialId's picture";
                               return false;
                             }
                             // The waiting panel has a call of its own. An id that gets this far
                             // belongs to the confirmation panel, which is opened through the call
                             // that takes it; the same panel without an id goes through ShowState
                             // like the rest.
                             if (panel == NimbrelLoginWindow::Panel::awaitState) {
                               login->SetAwaitState();
                             } else if (socialId) {
                               login->ShowRemoteStateSelectionConfirmation(std::move(socialId), nullptr);
                             } else {
                               login->ShowState(panel);
                             }
                             return true;
                           });
  // These entries expose the social actions to buttons by name. ShareFacebookLink is not among
  // them: it needs a link and a callback, and is reached through the sharing functions installed
  // above.
  registry.Register<FBActions>("FBActions")
      .Method<&FBActions::FBLogin>("FBLogin")
      .Method<&FBActions::FBLogout>("FBLogout")
      .Method<&FBActions::GoToFbPage>("GoToFbPage")
      .Method<&FBActions::FBLogoutConfirmLogout>("FBLogoutConfirmLogout")
      .Method<&FBActions::FBSendLife>("FBSendLife")
      .Method<&FBActions::FBAskForLife>("FBAskForLife")
      .Method<&FBActions::FBUpdateAppRequests>("FBUpdateAppRequests")
      .Method<&FBActions::FBInviteRequest>("FBInviteRequest");
  // Check and UpdateView are offered by name so that scene data can ask for a refresh.
  registry.Register<FBState>("FBState").Method<&FBState::Check>("Check");
  registry.Register<FBRewardView>("FBRewardView").Method<&FBRewardView::UpdateView>("UpdateView");
}

}  // namespace tc
