/*
 * Passes the game services' sign-in state to bound events and turns button presses into service
 * calls. While enabled it listens for sign-in changes, and UpdateState handles both those and the
 * state read at enabling. ToggleLogin only asks the service, so the bound events follow when
 * OnSignInChanged reports back.
 */
#include "services/CloudServicesActions.h"

#include "platform/engine/Archive.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"
#include "platform/services/GameServices.h"

namespace tc {

void CloudServicesActions::Serialize(platform::Archive& a) {
  a.Field("isSignedIn", isSignedIn).Field("isAndroid", isAndroid).Field("_signInButton", _signInButton);
}

void CloudServicesActions::OnEnable() {
  platform::IGameServices& services = platform::IGameServices::Current();
  services.OnSignInChanged.Add(this, [this](bool signedIn) { UpdateState(signedIn); }, Life());
  // Pushes the current state at once, so the bound events need not wait for the next change.
  UpdateState(services.SignedIn());
}

void CloudServicesActions::OnDisable() { platform::IGameServices::Current().OnSignInChanged.Remove(this); }

void CloudServicesActions::UpdateState(bool signedIn) {
  isSignedIn.Invoke(signedIn);
  isAndroid.Invoke(platform::RuntimePlatform::IsAndroid());
  if (!signedIn) return;
  if (platform::GameObject* button = _signInButton.Resolve(*this)) button->SetActive(false);
}

void CloudServicesActions::ToggleLogin() {
  platform::IGameServices& services = platform::IGameServices::Current();
  if (services.SignedIn()) {
    platform::Log::Error("Sign out");
    services.SignOut();
  } else {
    platform::Log::Error("Sign in");
    services.Authenticate(true);
  }
}

void CloudServicesActions::ShowAchievements() {
  platform::IGameServices& services = platform::IGameServices::Current();
  // Signed out, the press does nothing: no sign-in is started.
  if (services.SignedIn()) services.ShowAchievementsUI();
}

}  // namespace tc
