#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/Nimbrel.h"
#include "runtime/Timer.h"
#include "services/FBController.h"
#include "services/NimbrelSdkServices.h"
#include "ui/WindowID.h"

namespace tc {

class NimbrelSDKController;
class NimbrelLoginWindow;

// Links the publishing account to the social login: keeps the login status the whole game
// reads, runs the social login and then the service's, asks before a server profile replaces
// the local one, logs out, and restarts the game when the profile underneath changes.
class NimbrelLoginController {
 public:
  // A login flow that hears nothing for this long ends as failed.
  static constexpr int64_t kFlowTimeoutMs = 60000;

  explicit NimbrelLoginController(NimbrelSDKController& sdkController);
  ~NimbrelLoginController();
  NimbrelLoginController(const NimbrelLoginController&) = delete;
  NimbrelLoginController& operator=(const NimbrelLoginController&) = delete;
  void Dispose();

  NimbrelLoginStatus Status() const { return status_; }
  void SetStatus(NimbrelLoginStatus status);
  void ResetNimbrelLoginStatus();
  void RestartGame(bool withDataReset, WindowID windowId);
  FBController& Facebook() { return *fbController_; }

  static NimbrelLoginWindow* OpenNimbrelLoginWindow();
  static void ShowAwaitWindow();
  static void CloseNimbrelWindow();

 private:
  void OnSyncNimbrelLoginStatatus(SyncNimbrelLoginStatus& request);
  void OnFacebookLoginStatusChanged(const EvFacebookLoginStatusChanged&);
  void OnLogoutRequest(const EvSocialLogoutRequest&);
  void OnLoginRequest(const EvFacebookLoginRequest&);
  void OnLoginSuccessful(bool resetData, bool isGuest);
  void OnLoginFailed(const platform::NimbrelErrorMessage& error);
  void OnLogoutSuccessful();
  void OnAuthenticationError(const platform::NimbrelErrorMessage& error);

  void TryLoginFacebook();
  void TryNimbrelLogin();
  void UserLogin(const std::string& userId);
  void ShowRemoteStateSelectionConfirmation();
  void ShowAuthErrorWindow();
  void ShowLoginFailed();
  bool ConnectRewardDue(bool isGuest) const;
  // Guards a call to the service that must be answered.
  void StartFlowTimer();
  void OnFlowTimeout();

  std::unique_ptr<FBController> fbController_;
  NimbrelSDKController& sdkController_;
  NimbrelLoginStatus status_ = NimbrelLoginStatus::Requesting;
  std::string pendingUserId_;
  std::optional<Timer> flowTimerOrNull_;
  bool disposed_ = false;
};

}  // namespace tc
