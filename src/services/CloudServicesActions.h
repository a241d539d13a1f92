#pragma once

#include "platform/engine/Component.h"
#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

// Buttons of the platform game services: sign in or out, and the achievements overlay.
// Signing in hides the sign-in button; signing out does not bring it back while the screen
// stays up.
class CloudServicesActions : public platform::Component {
 public:
  BoolEvent isSignedIn;
  BoolEvent isAndroid;
  platform::ObjectRef _signInButton;

  void ToggleLogin();
  void ShowAchievements();

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void UpdateState(bool signedIn);
};

}  // namespace tc
