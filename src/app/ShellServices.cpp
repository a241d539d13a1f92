/*
 * Connects platform services and input to the game: the privacy decision, the game services
 * sign-in, the back key and a sign-in button that stays hidden. The privacy and sign-in classes
 * register callbacks under their own address and remove them by that same address. The privacy
 * state and the sign-in refusal are stored when a callback arrives and consulted later, on request
 * or at start-up.
 */
#include "app/ShellServices.h"

#include "platform/engine/Archive.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Preferences.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/services/GameServices.h"
#include "runtime/LogUtils.h"

namespace tc {

// This callback is registered from Awake to OnDestroy, longer than the event subscription, which
// lasts from OnEnable to OnDisable.
void NimbrelGDPRController::Awake() {
  platform::Nimbrel::Instance().PrivacyPolicyCallbacks.OnPrivacyPolicyStatus.Add(
      this, [this](bool accepted) { InstanceOnOnPrivacyPolicyStatus(accepted); }, Life());
}

void NimbrelGDPRController::OnDestroy() {
  platform::Nimbrel::Instance().PrivacyPolicyCallbacks.OnPrivacyPolicyStatus.Remove(this);
}

void NimbrelGDPRController::OnEnable() {
  EventManager::Subscribe<&NimbrelGDPRController::OnSyncPrivacyCheckStatus>(this);
}

void NimbrelGDPRController::OnDisable() {
  EventManager::Unsubscribe<&NimbrelGDPRController::OnSyncPrivacyCheckStatus>(this);
}

void NimbrelGDPRController::InstanceOnOnPrivacyPolicyStatus(bool accepted) {
  privacyAccepted_ = accepted;
  // Privacy also counts as accepted when CheckPrivacyPolicy() is false. A refusal then still
  // broadcasts true, while privacyAccepted_ keeps the plain decision, false.
  EventManager::Broadcast(
      EvPrivacyCheckUpdate{accepted || !platform::Nimbrel::CheckPrivacyPolicy()});
}

void NimbrelGDPRController::OnSyncPrivacyCheckStatus(SyncPrivacyCheckStatus& request) {
  // The same rule as in the broadcast, so that asking and listening give the same answer.
  request.accepted = privacyAccepted_ || !platform::Nimbrel::CheckPrivacyPolicy();
}

SocialServicesController::SocialServicesController() {
  auto& services = platform::GameServices::Instance();
  services.OnSignInFailed.Add(this, [this] { OnSignInFailed(); });
  services.OnSignInChanged.Add(this, [this](bool enabled) { OnSignInChanged(enabled); });
  registered_ = true;
}

SocialServicesController::~SocialServicesController() { Dispose(); }

void SocialServicesController::Dispose() {
  // Makes a second call harmless: the destructor calls Dispose() again after an owner has already
  // done so. The callbacks capture `this` and must be gone before the object is.
  if (!registered_) return;
  registered_ = false;
  auto& services = platform::GameServices::Instance();
  services.OnSignInFailed.Remove(this);
  services.OnSignInChanged.Remove(this);
}

bool SocialServicesController::PreventLoginToPlayServicesOnStartup() {
  // The remembered sign-in refusal counts only on Android.
  return platform::RuntimePlatform::IsAndroid() && platform::IPreferences::Current().GetInt(kPreventLoginKey, 0) > 0;
}

void SocialServicesController::SetPreventLoginToPlayServicesOnStartup(bool prevent) {
  // Written on every platform, although it is read back only on Android. A key never written reads
  // as 0, which allows the sign-in.
  platform::IPreferences::Current().SetInt(kPreventLoginKey, prevent ? 1 : 0);
}

void SocialServicesController::TryLoginOnStartup() {
  const bool attempt = !PreventLoginToPlayServicesOnStartup();
  LogUtils::LogTraceMaroonFormat("TryLoginOnStartup {0}", attempt);
  if (attempt) platform::GameServices::Instance().Authenticate(true);
}

void SocialServicesController::OnSignInChanged(bool enabled) {
  LogUtils::LogTraceMaroonFormat("OnSignInChanged {0}", enabled);
  // The flag is the reverse of the state: signing in stores 0 and clears an earlier refusal,
  // signing out stores 1.
  SetPreventLoginToPlayServicesOnStartup(!enabled);
}

void SocialServicesController::OnSignInFailed() {
  LogUtils::LogTraceMaroon("OnSignInFailed ");
  // After one failure on Android, TryLoginOnStartup() makes no attempt until a successful sign-in
  // clears the flag.
  SetPreventLoginToPlayServicesOnStartup(true);
}

void ButtonTapHandler::Serialize(platform::Archive& a) { a.Field("onButtonTap", onButtonTap); }

void ButtonTapHandler::OnEnable() { EventManager::Subscribe<&ButtonTapHandler::OnButtonUp>(this); }

void ButtonTapHandler::OnDisable() {
  EventManager::Unsubscribe<&ButtonTapHandler::OnButtonUp>(this);
}

void ButtonTapHandler::OnButtonUp(const EvButtonUp& ev) {
  // The event is sent for other keys too, so the code is compared first.
  if (ev.code == kBackKeyCode) onButtonTap.Invoke();
}

void AppleSignInActions::Serialize(platform::Archive& a) { a.Field("SignInButton", SignInButton); }

void AppleSignInActions::Awake() {
  // The button is hidden once, at Awake; a reference that resolves to nothing is skipped.
  if (platform::GameObject* button = SignInButton.Resolve(*this)) button->SetActive(false);
}

}  // namespace tc
