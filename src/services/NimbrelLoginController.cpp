/*
 * Runs the player's login, relogin and logout across Facebook and the publishing service, with
 * status_ as the state machine. A login request connects Facebook first, then checks whether the
 * service already holds a game state for that Facebook user, asks the player if it does, and logs
 * in to the service. Service answers come back through callbacks that stop the flow timer, settle
 * the status and drive the login window. The timer ends a flow whose answer never comes. A logout,
 * or a login that resets data, ends in a restart of the game.
 */
#include "services/NimbrelLoginController.h"

#include <nlohmann/json.hpp>

#include "app/ShellEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"
#include "services/NimbrelSDKController.h"
#include "ui/Window.h"
#include "ui/windows/NimbrelLoginWindow.h"

namespace tc {

namespace {
platform::Nimbrel& Sdk() { return platform::Nimbrel::Instance(); }
}  // namespace

NimbrelLoginController::NimbrelLoginController(NimbrelSDKController& sdkController)
    : sdkController_(sdkController) {
  // A starting value that the reset below always leaves, so SetStatus sees a change and broadcasts
  // the first real status.
  status_ = NimbrelLoginStatus::Requesting;
  // Must exist before the reset, which asks it whether Facebook is connected.
  fbController_ = std::make_unique<FBController>();
  ResetNimbrelLoginStatus();
  LogUtils::LogInfoFormat("NimbrelLoginController Start GetDeviceId={0}, nimbrelUserId={1} isLoggedIn={2}",
                          Sdk().GetDeviceId(), Sdk().GetNimbrelUserId(), Sdk().IsLoggedIn());
  EventManager::Subscribe<&NimbrelLoginController::OnSyncNimbrelLoginStatatus>(this);
  EventManager::Subscribe<&NimbrelLoginController::OnFacebookLoginStatusChanged>(this);
  EventManager::Subscribe<&NimbrelLoginController::OnLogoutRequest>(this);
  EventManager::Subscribe<&NimbrelLoginController::OnLoginRequest>(this);
  auto& cb = Sdk().SocialLoginCallbacks;
  cb.OnLoginSuccessful.Add(this, [this](bool resetData, const std::optional<std::string>&,
                                        const std::optional<std::string>&,
                                        bool isGuest) { OnLoginSuccessful(resetData, isGuest); });
  cb.OnLoginFailed.Add(this, [this](const platform::NimbrelErrorMessage& e) { OnLoginFailed(e); });
  cb.OnLogoutSuccessful.Add(this, [this] { OnLogoutSuccessful(); });
  cb.OnAuthenticationError.Add(this,
                               [this](const platform::NimbrelErrorMessage& e) { OnAuthenticationError(e); });
}

NimbrelLoginController::~NimbrelLoginController() { Dispose(); }

// Runs once, whether called directly or by the destructor. The callbacks and the timer capture
// this, so all of them must be gone before the object is.
void NimbrelLoginController::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  flowTimerOrNull_.reset();
  EventManager::Unsubscribe<&NimbrelLoginController::OnSyncNimbrelLoginStatatus>(this);
  EventManager::Unsubscribe<&NimbrelLoginController::OnFacebookLoginStatusChanged>(this);
  EventManager::Unsubscribe<&NimbrelLoginController::OnLogoutRequest>(this);
  EventManager::Unsubscribe<&NimbrelLoginController::OnLoginRequest>(this);
  auto& cb = Sdk().SocialLoginCallbacks;
  cb.OnLoginSuccessful.Remove(this);
  cb.OnLoginFailed.Remove(this);
  cb.OnLogoutSuccessful.Remove(this);
  cb.OnAuthenticationError.Remove(this);
  // Present only while a state look-up is pending, but removed here in case the controller goes in
  // the middle of one.
  Sdk().UserDataCallbacks.OnOtherUsersGameStateDataLoaded.Remove(this);
  if (fbController_) fbController_->Dispose();
}

// Setting the same status again is silent. The field is written before the broadcast, so a
// listener that asks for the status in its handler gets the new one.
void NimbrelLoginController::SetStatus(NimbrelLoginStatus status) {
  if (status == status_) return;
  status_ = status;
  EventManager::Broadcast(EvNimbrelLoginStatusChanged{status});
}

// Settles the status from the two real sessions. Social needs both; with just one of them the
// player counts as Guest.
void NimbrelLoginController::ResetNimbrelLoginStatus() {
  SetStatus(Sdk().IsLoggedIn() && fbController_->IsLoggedIn() ? NimbrelLoginStatus::Social
                                                               : NimbrelLoginStatus::Guest);
}

void NimbrelLoginController::OnSyncNimbrelLoginStatatus(SyncNimbrelLoginStatus& request) {
  request.status = status_;
  request.nimbrelSdkInitialized = sdkController_.Initialized();
}

void NimbrelLoginController::OnLoginRequest(const EvFacebookLoginRequest&) {
  // Compares the enum's numeric value, so the order of the NimbrelLoginStatus values decides which
  // states may start a login. Reordering them changes this check.
  if (static_cast<int32_t>(status_) >= 2) {
    LogUtils::LogErrorFormat("OnLoginRequest Status == {0}", ToString(status_));
    return;
  }
  // With a live service session only Facebook is missing, so that path ends without a service
  // login.
  SetStatus(Sdk().IsLoggedIn() ? NimbrelLoginStatus::ReloginFbOnly : NimbrelLoginStatus::LogginIn);
  TryLoginFacebook();
}

// An existing Facebook connection may bring no new event, so the handler is called directly and
// both cases continue in the same place.
void NimbrelLoginController::TryLoginFacebook() {
  if (fbController_->IsLoggedIn()) {
    OnFacebookLoginStatusChanged({});
    return;
  }
  fbController_->TryLoginFB();
}

// The status tells which step follows a Facebook connection. LogginIn and Relogin return early,
// because the reset at the end would overwrite the status of a flow still under way. ReloginFbOnly
// is complete at this point, and the reset turns it into Social. If Facebook isn't connected, the
// reset ends whatever flow was waiting for it.
void NimbrelLoginController::OnFacebookLoginStatusChanged(const EvFacebookLoginStatusChanged&) {
  const bool sdkLoggedIn = Sdk().IsLoggedIn();
  if (fbController_->IsLoggedIn()) {
    switch (status_) {
      case NimbrelLoginStatus::LogginIn:
        if (!sdkLoggedIn) TryNimbrelLogin();
        return;
      case NimbrelLoginStatus::Relogin:
        UserLogin(fbController_->UserId());
        return;
      case NimbrelLoginStatus::ReloginFbOnly:
        break;
      default:
        // Outside a login flow, a Facebook session without a service session is dropped.
        if (!sdkLoggedIn) fbController_->TryLogout();
        break;
    }
  }
  ResetNimbrelLoginStatus();
}

void NimbrelLoginController::UserLogin(const std::string& userId) {
  StartFlowTimer();
  // The token goes straight to the service; it is never kept or logged here.
  Sdk().UserLogin(userId, FBController::FACEBOOK_PROVIDER, fbController_->Token(), nullptr);
}

// Asks for the game state stored under the Facebook id before logging in. For id A, an answer
// naming only B is ignored; an empty answer, or A with an empty state, leads straight to
// UserLogin; A with a state makes the player choose first.
void NimbrelLoginController::TryNimbrelLogin() {
  pendingUserId_ = fbController_->UserId();
  ShowAwaitWindow();
  // Added before asking, so that an immediate answer is heard.
  Sdk().UserDataCallbacks.OnOtherUsersGameStateDataLoaded.Add(
      this, [this](const platform::OtherUsersGameStateData& data) {
        // The leaderboard asks for friends' states on the same callback: an answer that names
        // other players only is theirs.
        if (!data.data.empty() && !data.data.contains(pendingUserId_)) return;
        // One matching answer ends the wait, so a later one can't run the flow again.
        Sdk().UserDataCallbacks.OnOtherUsersGameStateDataLoaded.Remove(this);
        flowTimerOrNull_.reset();
        // The player may have logged out or the status moved on while the answer was under way; it
        // is then dropped.
        if (status_ != NimbrelLoginStatus::LogginIn) return;
        const auto it = data.data.find(pendingUserId_);
        if (it != data.data.end() && !it->second.empty()) {
          SetStatus(NimbrelLoginStatus::AreYouSureWantToFlushLocalProfile);
          ShowRemoteStateSelectionConfirmation();
        } else {
          UserLogin(pendingUserId_);
        }
      });
  // Started before the request: an immediate answer stops the timer, which would otherwise be
  // started after the flow had already moved on.
  StartFlowTimer();
  Sdk().GetOtherUsersGameState(FBController::FACEBOOK_PROVIDER,
                               nlohmann::json::array({pendingUserId_}).get<std::vector<std::string>>());
}

void NimbrelLoginController::ShowRemoteStateSelectionConfirmation() {
  NimbrelLoginWindow* window = OpenNimbrelLoginWindow();
  if (!window) return;
  std::optional<std::string> id;
  if (fbController_->IsLoggedIn()) id = fbController_->UserId();
  window->ShowRemoteStateSelectionConfirmation(id, [this](bool yes) {
    if (yes) {
      ShowAwaitWindow();
      // Back to LogginIn before the request, since OnFlowTimeout ignores the confirmation status
      // and would not end a login left without an answer.
      SetStatus(NimbrelLoginStatus::LogginIn);
      UserLogin(fbController_->UserId());
    } else {
      ResetNimbrelLoginStatus();
      fbController_->TryLogout();
      CloseNimbrelWindow();
    }
  });
}

// Due only when the player is not a guest, has not had the reward, is on the location and the
// AutoOpenNextWindow feature is unlocked. The first condition that fails skips the remaining
// questions.
bool NimbrelLoginController::ConnectRewardDue(bool isGuest) const {
  if (isGuest) return false;
  SyncFacebookRewardRecieved received;
  if (EventManager::SyncBroadcast(received).rewardRecieved) return false;
  SyncGameState game;
  if (!EventManager::SyncBroadcast(game).isLocation) return false;
  SyncFeatureIsLocked locked;
  locked.type = ConsumableType::AutoOpenNextWindow;
  return !EventManager::SyncBroadcast(locked).locked;
}

void NimbrelLoginController::OnLoginSuccessful(bool resetData, bool isGuest) {
  flowTimerOrNull_.reset();
  // Reset data calls for a restart, which also settles the status and closes the window. Otherwise
  // the game goes on, and the reward window may open once the login window is closed.
  if (resetData) {
    RestartGame(true, isGuest ? WindowID::None : WindowID::LoginNotificationWindow);
  } else {
    ResetNimbrelLoginStatus();
    CloseNimbrelWindow();
    if (ConnectRewardDue(isGuest)) {
      SyncGetOrOpenWindow open;
      open.id = WindowID::FacebookConnectRewardWindow;
      EventManager::SyncBroadcast(open);
    }
  }
  if (isGuest) fbController_->TryLogout();
}

void NimbrelLoginController::ShowLoginFailed() {
  if (NimbrelLoginWindow* window = OpenNimbrelLoginWindow()) window->SetLoginFailedState();
}

void NimbrelLoginController::OnLoginFailed(const platform::NimbrelErrorMessage& error) {
  flowTimerOrNull_.reset();
  LogUtils::LogErrorFormat("OnNimbrelLoginFailed nimbrelId={0}", Sdk().GetNimbrelUserId());
  LogUtils::LogErrorFormat("OnNimbrelLoginFailed message: {0}", error.message);
  ShowLoginFailed();
  // If the service session survived the failure, Facebook stays connected too and the reset can
  // return to Social.
  if (!Sdk().IsLoggedIn()) fbController_->TryLogout();
  ResetNimbrelLoginStatus();
}

void NimbrelLoginController::OnAuthenticationError(const platform::NimbrelErrorMessage& error) {
  flowTimerOrNull_.reset();
  LogUtils::LogErrorFormat("OnAuthenticationError nimbrelId={0}, message = {1}", Sdk().GetNimbrelUserId(),
                           error.message);
  // Further errors while the panel is up don't open it again. An error during a relogin does,
  // because the status is Relogin by then.
  if (status_ == NimbrelLoginStatus::AuthenticationError) return;
  SetStatus(NimbrelLoginStatus::AuthenticationError);
  ShowAuthErrorWindow();
}

void NimbrelLoginController::ShowAuthErrorWindow() {
  NimbrelLoginWindow* window = OpenNimbrelLoginWindow();
  if (!window) return;
  // Relogin keeps its own status so that the Facebook answer goes straight to UserLogin, without
  // the look-up for a stored state. Refusing takes the same route as a logout request.
  window->SetAuthErrorReloginState([this](bool relogin) {
    if (relogin) {
      SetStatus(NimbrelLoginStatus::Relogin);
      TryLoginFacebook();
    } else {
      ShowAwaitWindow();
      EventManager::Broadcast(EvSocialLogoutRequest{});
    }
  });
}

// Facebook goes first: its status change, handled here by a reset, must not overwrite Requesting,
// which OnFlowTimeout needs in order to act. Without a service session there is no answer to wait
// for, so the flow ends here.
void NimbrelLoginController::OnLogoutRequest(const EvSocialLogoutRequest&) {
  if (fbController_->IsLoggedIn()) fbController_->TryLogout();
  if (Sdk().IsLoggedIn()) {
    SetStatus(NimbrelLoginStatus::Requesting);
    ShowAwaitWindow();
    StartFlowTimer();
    Sdk().UserLogout(false);
  } else {
    CloseNimbrelWindow();
    ResetNimbrelLoginStatus();
  }
}

void NimbrelLoginController::OnLogoutSuccessful() {
  flowTimerOrNull_.reset();
  RestartGame(true, WindowID::LogoutNotificationWindow);
}

// The status is settled and the window closed before the broadcast, so listeners that restart the
// game find no login flow open.
void NimbrelLoginController::RestartGame(bool withDataReset, WindowID windowId) {
  flowTimerOrNull_.reset();
  ResetNimbrelLoginStatus();
  CloseNimbrelWindow();
  LogUtils::LogInfoFormat("NimbrelLoginController RestartGame: withDataReset={0}", withDataReset);
  EventManager::Broadcast(EvRestartApplication{withDataReset, windowId});
}

// Replaces a timer that is still running, so the look-up and the login that follows it each get
// the full kFlowTimeoutMs.
void NimbrelLoginController::StartFlowTimer() {
  flowTimerOrNull_.emplace(TimerType::EngineLogic, kFlowTimeoutMs, [this] { OnFlowTimeout(); });
}

// A lost or unreadable answer would leave the flow running for good: no connect, no record
// written. End it as a failed login.
void NimbrelLoginController::OnFlowTimeout() {
  flowTimerOrNull_.reset();
  // Panels that wait for the player are not a lost answer.
  if (status_ != NimbrelLoginStatus::LogginIn && status_ != NimbrelLoginStatus::Relogin &&
      status_ != NimbrelLoginStatus::ReloginFbOnly && status_ != NimbrelLoginStatus::Requesting) {
    return;
  }
  LogUtils::LogErrorFormat("NimbrelLoginController: no answer in a login flow, status {0}", ToString(status_));
  // Stops a late answer to the look-up from continuing a flow that has already been ended.
  Sdk().UserDataCallbacks.OnOtherUsersGameStateDataLoaded.Remove(this);
  if (!Sdk().IsLoggedIn()) fbController_->TryLogout();
  ResetNimbrelLoginStatus();
  ShowLoginFailed();
}

// Returns null, with an error logged, when no window comes back or it is of another type; callers
// must check.
NimbrelLoginWindow* NimbrelLoginController::OpenNimbrelLoginWindow() {
  SyncGetOrOpenWindow open;
  open.id = WindowID::NimbrelLoginWindow;
  auto* window = dynamic_cast<NimbrelLoginWindow*>(EventManager::SyncBroadcast(open).window);
  if (!window) LogUtils::LogError("Nimbrel Login window not found");
  return window;
}

void NimbrelLoginController::ShowAwaitWindow() {
  if (NimbrelLoginWindow* window = OpenNimbrelLoginWindow()) window->SetAwaitState();
}

void NimbrelLoginController::CloseNimbrelWindow() {
  SyncIsWindowOpened opened;
  opened.id = WindowID::NimbrelLoginWindow;
  // Asked first because SyncGetOrOpenWindow would open a window that is closed, just to close it
  // again.
  if (!EventManager::SyncBroadcast(opened).opened) return;
  SyncGetOrOpenWindow open;
  open.id = WindowID::NimbrelLoginWindow;
  if (Window* w = EventManager::SyncBroadcast(open).window) w->Close();
}

}  // namespace tc
