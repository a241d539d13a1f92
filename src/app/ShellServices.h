#pragma once

#include "app/ShellEvents.h"
#include "platform/engine/Component.h"
#include "platform/present/ActionEvent.h"
#include "platform/present/ObjectRef.h"
#include "platform/services/InAppReview.h"
#include "runtime/OneArgumentEvents.h"
#include "runtime/Ticks.h"

namespace tc {

// Turns the publishing service's privacy decision into EvPrivacyCheckUpdate and answers
// SyncPrivacyCheckStatus, on which the service's start-up gate waits.
class NimbrelGDPRController : public platform::Component {
 public:
  bool PrivacyAccepted() const { return privacyAccepted_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void InstanceOnOnPrivacyPolicyStatus(bool accepted);
  void OnSyncPrivacyCheckStatus(SyncPrivacyCheckStatus& request);

  bool privacyAccepted_ = false;
};

// Signs the player in to the platform game services at start-up, unless an earlier sign-out
// or failed sign-in says not to (that memory counts only on Android).
class SocialServicesController {
 public:
  static constexpr const char* kPreventLoginKey = "PreventLoginToPlayServicesOnStartup";

  SocialServicesController();
  ~SocialServicesController();
  SocialServicesController(const SocialServicesController&) = delete;
  SocialServicesController& operator=(const SocialServicesController&) = delete;

  void Dispose();
  void TryLoginOnStartup();

  static bool PreventLoginToPlayServicesOnStartup();
  static void SetPreventLoginToPlayServicesOnStartup(bool prevent);

 private:
  void OnSignInFailed();
  void OnSignInChanged(bool enabled);

  bool registered_ = false;
};

// Fires its bound event when the back key is released (only sent while nothing is locked).
class ButtonTapHandler : public platform::Component {
 public:
  platform::ActionEvent onButtonTap;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnButtonUp(const EvButtonUp& ev);
};

// Sign-in with the phone maker's account is not offered: hides the button that would start it.
class AppleSignInActions : public platform::Component {
 public:
  platform::ObjectRef SignInButton;

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
};

using platform::InAppReview;

}  // namespace tc
