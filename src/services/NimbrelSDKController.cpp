/*
 * Turns the publishing service's callbacks into the game's start-up gate and handles what follows
 * when they report trouble. OnEnable hooks the callbacks, Start launches the service under a
 * watchdog, and the reports of configuration, game data and user data each set a flag and then run
 * ValidateNimbrelSDKState. Once the gate is open, that method stops the watchdog, creates the
 * controllers tied to the loaded user data and broadcasts EvNimbrelSdkInitialized. Sync retries, a
 * finished merge and Restart come back through the same path, while DisposeUserData undoes it by
 * retiring those controllers and clearing the user data flag.
 */
#include "services/NimbrelSDKController.h"

#include "app/ShellEvents.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/level/GameConfig.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Log.h"
#include "platform/services/AnalyticsSinks.h"
#include "runtime/AudioEvents.h"
#include "runtime/CommandReaper.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"
#include "services/Localization.h"
#include "services/NimbrelSdkServices.h"
#include "services/NimbrelLoginController.h"
#include "ui/windows/NimbrelLoginWindow.h"
#include "runtime/GlobalTimer.h"
#include "ui/ErrorCode.h"

namespace tc {

void NimbrelSDKController::Serialize(platform::Archive& a) {
  a.Field("watchDogDurationInSec", watchDogDurationInSec);
}

bool NimbrelSDKController::Initialized() const {
  platform::Log::Debug(Format("IsInitialized: {0} {1} {2}", gameConfigAvailable_,
                             userDataAvailable_, gameDataUpdated_));
  // The flags are tested first, so the privacy question is broadcast only when all the data is
  // there. The result is worked out afresh on each call and can turn false again after the gate
  // has been open.
  if (!gameConfigAvailable_ || !userDataAvailable_ || !gameDataUpdated_) return false;
  SyncPrivacyCheckStatus privacy;
  return EventManager::SyncBroadcast(privacy).accepted;
}

void NimbrelSDKController::OnEnable() {
  EventManager::Subscribe<&NimbrelSDKController::OnSyncNimbrelSdkInitilized>(this);
  EventManager::Subscribe<&NimbrelSDKController::OnSyncNimbrelLoginStatus>(this);
  auto& sdk = platform::Nimbrel::Instance();
  const LifeToken life = Life();
  // Each registration is keyed by this, and OnDisable removes it by the same key. A callback added
  // here needs its matching Remove there.
  sdk.ConfigCallbacks.OnConfigUpdated.Add(this, [this] { OnConfigUpdated(); }, life);
  sdk.ConfigCallbacks.OnConfigError.Add(
      this, [this](const platform::NimbrelErrorMessage& e) { OnConfigError(e); }, life);
  sdk.GameDataCallbacks.OnNimbrelGameDataAvailable.Add(
      this, [this] { OnNimbrelGameDataAvailable(); }, life);
  sdk.GameDataCallbacks.OnNimbrelGameDataError.Add(
      this, [this](const platform::NimbrelErrorMessage& e) { OnNimbrelGameDataError(e); }, life);
  sdk.UserDataCallbacks.OnUserDataAvailable.Add(this, [this] { OnUserDataAvailable(); }, life);
  sdk.UserDataCallbacks.OnUserDataError.Add(
      this, [this](const platform::NimbrelErrorMessage& e) { OnUserDataError(e); }, life);
  sdk.UserDataCallbacks.OnUserDataSyncError.Add(this, [this] { OnUserDataSyncError(); }, life);
  sdk.InitializationCallbacks.OnInitializationCompleted.Add(
      this, [this] { OnInitializationCompleted(); }, life);
  sdk.AdvertisementCallbacks.OnReward.Add(
      this, [](const platform::PushNotificationRewardResponse& r) { OnNimbrelReward(r); }, life);
  sdk.AdvertisementCallbacks.OnAdStarted.Add(this, [](platform::EnumAdType) { OnAdStarted(); }, life);
  sdk.AdvertisementCallbacks.OnAdFinished.Add(
      this, [](const platform::NimbrelAdFinishedResponse&) { OnAdFinished(); }, life);
  sdk.UserDataCallbacks.OnUserDataMergeConflict.Add(
      this,
      [this](const platform::MergeConflictData& l, const platform::MergeConflictData& r) {
        OnUserDataMergeConflict(l, r);
      },
      life);
  sdk.UserDataCallbacks.OnUserDataLockError.Add(this, [] { OnUserDataLockError(); }, life);
  sdk.PrivacyPolicyCallbacks.OnPrivacyPolicyAsked.Add(this, [this] { OnPrivacyPolicyAsked(); }, life);
  sdk.PrivacyPolicyCallbacks.OnPrivacyPolicyStatus.Add(
      this, [this](bool accepted) { OnPrivacyPolicyStatus(accepted); }, life);
}

// The service's consent page waits for the player: a start is not stalled while somebody reads.
void NimbrelSDKController::OnPrivacyPolicyAsked() { DisposeWatchDogTimer(); }

// The watchdog guards the rest of the start from the player's answer on. A decline keeps the
// gate closed on purpose: that is no stalled start, and the game says why it waits.
void NimbrelSDKController::OnPrivacyPolicyStatus(bool accepted) {
  // A refusal stops the start only while CheckPrivacyPolicy() holds. Otherwise it is handled like
  // an acceptance, and Initialized() has the last word.
  if (!accepted && platform::Nimbrel::CheckPrivacyPolicy()) {
    DisposeWatchDogTimer();
    return;
  }
  // The record exists only after ValidateNimbrelSDKState has passed the gate, so both tests
  // together mean the opening was already announced. Without this return, a repeated answer would
  // broadcast EvNimbrelSdkInitialized again.
  if (privateGameStateOrNull_ && Initialized()) return;  // open already
  // The watchdog starts before the check because the check stops it when the gate opens. In the
  // opposite order it would keep running behind an open gate.
  StartWatchDogTimer();
  ValidateNimbrelSDKState();
}

NimbrelSDKController::~NimbrelSDKController() {
  // OnDisable leaves this pointer null, so this covers a component destroyed while it still holds
  // its login controller.
  if (loginController_) loginController_->Dispose();
}

// A push notification's reward goes straight to the service's wallet.
void NimbrelSDKController::OnNimbrelReward(const platform::PushNotificationRewardResponse& response) {
  // The gate is not consulted, so a reward that arrives during the start is passed on as well.
  platform::Nimbrel::Instance().PlayerDataObject.Wallet.Add(
      response.currencyId, response.reward,
      EnumUtils::ConvertIdToSentence(PlayerDataUpdateReason::EventReward),
      EnumUtils::ConvertIdToSentence(PlayerDataUpdateLocation::PushNotification), "", "");
}

void NimbrelSDKController::OnAdStarted() {
  // Music and sound are locked separately under one owner name. OnAdFinished has to release both
  // with that same name.
  EventManager::Broadcast(EvLockMusic::Acquire(AD_AUDIO_LOCK_OWNER));
  EventManager::Broadcast(EvLockSound::Acquire(AD_AUDIO_LOCK_OWNER));
}

void NimbrelSDKController::OnAdFinished() {
  EventManager::Broadcast(EvLockMusic::Release(AD_AUDIO_LOCK_OWNER));
  EventManager::Broadcast(EvLockSound::Release(AD_AUDIO_LOCK_OWNER));
  platform::AttributionService::TrackEvent("ad_watched");
}

void NimbrelSDKController::Start() {
  if (!loginController_) loginController_ = std::make_unique<NimbrelLoginController>(*this);
  // The watchdog runs before the service is asked for anything, so a gate that opened during
  // Initialize() would find it and stop it.
  StartWatchDogTimer();
  platform::Nimbrel::Instance().Initialize();
  platform::Nimbrel::Instance().RequestLocalization(LocalizationWrapper::GetPlayerAppLocale(), true);
}

void NimbrelSDKController::OnDisable() {
  // The record's last changes are written on the way out.
  DisposeUserData(PrivateGameStateController::PendingChanges::Write);
  EventManager::Unsubscribe<&NimbrelSDKController::OnSyncNimbrelSdkInitilized>(this);
  EventManager::Unsubscribe<&NimbrelSDKController::OnSyncNimbrelLoginStatus>(this);
  auto& sdk = platform::Nimbrel::Instance();
  // Only userDataAvailable_ has been cleared by now. The configuration and game data flags keep
  // their values through a disable.
  sdk.ConfigCallbacks.OnConfigUpdated.Remove(this);
  sdk.ConfigCallbacks.OnConfigError.Remove(this);
  sdk.GameDataCallbacks.OnNimbrelGameDataAvailable.Remove(this);
  sdk.GameDataCallbacks.OnNimbrelGameDataError.Remove(this);
  sdk.UserDataCallbacks.OnUserDataAvailable.Remove(this);
  sdk.UserDataCallbacks.OnUserDataError.Remove(this);
  sdk.UserDataCallbacks.OnUserDataSyncError.Remove(this);
  sdk.InitializationCallbacks.OnInitializationCompleted.Remove(this);
  sdk.AdvertisementCallbacks.OnReward.Remove(this);
  sdk.AdvertisementCallbacks.OnAdStarted.Remove(this);
  sdk.AdvertisementCallbacks.OnAdFinished.Remove(this);
  sdk.UserDataCallbacks.OnUserDataMergeConflict.Remove(this);
  sdk.UserDataCallbacks.OnUserDataLockError.Remove(this);
  // These two are added by OnUserDataHandleMerge, not by OnEnable. They are still registered here
  // if the component is disabled between the player's choice and a successful merge.
  sdk.UserDataCallbacks.OnUserDataMergeSuccessful.Remove(this);
  sdk.UserDataCallbacks.OnUserDataMergeFailed.Remove(this);
  sdk.PrivacyPolicyCallbacks.OnPrivacyPolicyAsked.Remove(this);
  sdk.PrivacyPolicyCallbacks.OnPrivacyPolicyStatus.Remove(this);
  if (loginController_) {
    loginController_->Dispose();
    loginController_.reset();
  }
  // Both timers call back into this object, so neither may outlive the disable.
  DisposeWatchDogTimer();
  syncRetryOrNull_.reset();
}

void NimbrelSDKController::OnSyncNimbrelSdkInitilized(SyncNimbrelSdkInitilized& request) {
  // CmdWaitNimbrelSdkInitialized asks this before it decides to wait for the event.
  request.initialized = Initialized();
}

void NimbrelSDKController::OnSyncNimbrelLoginStatus(SyncNimbrelLoginStatus& request) {
  // Returning leaves the request to the login controller. Without one the status is Guest, which
  // counts as ready, so a watchdog that runs out then ends in the fatal error instead of another
  // round.
  if (loginController_) return;  // it answers
  request.status = NimbrelLoginStatus::Guest;
  request.nimbrelSdkInitialized = Initialized();
}

void NimbrelSDKController::OnUserDataMergeConflict(const platform::MergeConflictData& local,
                                                   const platform::MergeConflictData& remote) {
  LogUtils::LogError("NimbrelSDKController.OnUserDataMergeConflict!!!!");
  if (loginController_) loginController_->SetStatus(NimbrelLoginStatus::MergeError);
  // A second conflict while one is pending keeps the clocks paused once.
  if (!MergePending()) EventManager::Broadcast(EvToggleGameTimer{false, true});
  // Stored only after the pause check, because MergePending() reads these two. Stored earlier,
  // even the first conflict would look like a repeat and the clocks would not be paused. A later
  // conflict replaces the earlier pair.
  localDataOrNull_ = local;
  remoteDataOrNull_ = remote;
  ShowMergeWindow();
}

void NimbrelSDKController::ShowMergeWindow() {
  NimbrelLoginWindow* window = NimbrelLoginController::OpenNimbrelLoginWindow();
  if (!window) return;
  window->SetMergeSelectState([this](bool local) { OnUserDataHandleMerge(local); });
}

void NimbrelSDKController::OnUserDataHandleMerge(bool isLocalProfileSelected) {
  LogUtils::LogInfoFormat("NimbrelSDKController.OnUserDataHandleMerge: isLocalProfileSelected = {0}",
                          isLocalProfileSelected);
  NimbrelLoginController::ShowAwaitWindow();
  auto& sdk = platform::Nimbrel::Instance();
  const LifeToken life = Life();
  // Removed before being added, so choosing again after another conflict does not leave two
  // handlers for one result.
  sdk.UserDataCallbacks.OnUserDataMergeSuccessful.Remove(this);
  sdk.UserDataCallbacks.OnUserDataMergeFailed.Remove(this);
  sdk.UserDataCallbacks.OnUserDataMergeSuccessful.Add(this, [this] { OnUserDataMergeSuccessful(); }, life);
  sdk.UserDataCallbacks.OnUserDataMergeFailed.Add(
      this, [this](const std::optional<std::string>&, const std::optional<std::string>&) { OnUserDataMergeFailed(); },
      life);
  // Dropping the rejected side records the choice: whichever optional still has a value is the
  // chosen profile. RetryLastMerge and OnUserDataMergeSuccessful both read it from there. With the
  // local profile chosen, only localDataOrNull_ remains and "local" is sent.
  if (isLocalProfileSelected) remoteDataOrNull_.reset();
  else localDataOrNull_.reset();
  RetryLastMerge();
}

void NimbrelSDKController::OnUserDataMergeFailed() {
  LogUtils::LogError("NimbrelLoginController.OnUserDataMergeFailed!!!!");
  NimbrelLoginWindow* window = NimbrelLoginController::OpenNimbrelLoginWindow();
  if (!window) return;
  // The retry can go straight to RetryLastMerge: the chosen profile is still stored, and the
  // result handlers stay registered until a merge succeeds.
  window->SetMergeFailedRetryState([this] { RetryLastMerge(); });
}

// The candidate goes back as the service sent it: the game's typed record would drop what the
// game does not model.
void NimbrelSDKController::RetryLastMerge() {
  // Exactly one side must be present. Equal answers mean either that both are still there and
  // nothing was chosen, or that both are gone and there is nothing to send. Either case restarts
  // the game instead of merging.
  if (localDataOrNull_.has_value() == remoteDataOrNull_.has_value()) {
    LogUtils::LogError("NimbrelLoginController.RetryLastMerge Two null data after merging");
    if (loginController_) loginController_->RestartGame(true, WindowID::None);
    return;
  }
  const bool local = localDataOrNull_.has_value();
  NimbrelLoginController::ShowAwaitWindow();
  const char* type = local ? "local" : "remote";
  LogUtils::LogInfoFormat("NimbrelLoginController OnUserDataHandleMerge: Nimbrel.Instance.MergeUserData = {0}", type);
  platform::Nimbrel::Instance().MergeUserData((local ? *localDataOrNull_ : *remoteDataOrNull_).json.dump(), type);
}

void NimbrelSDKController::OnUserDataMergeSuccessful() {
  auto& sdk = platform::Nimbrel::Instance();
  sdk.UserDataCallbacks.OnUserDataMergeSuccessful.Remove(this);
  sdk.UserDataCallbacks.OnUserDataMergeFailed.Remove(this);
  // Counterpart of the {false, true} broadcast in OnUserDataMergeConflict. A failed merge does not
  // send it, so the clocks stay paused through the retries.
  EventManager::Broadcast(EvToggleGameTimer{true, true});
  // Keeping the local profile keeps its unwritten changes too; a chosen server profile is never
  // overwritten by what the old record had not written yet.
  DisposeUserData(localDataOrNull_ ? PrivateGameStateController::PendingChanges::Write
                                   : PrivateGameStateController::PendingChanges::Drop);
  // The order matters: the old controllers are gone, the service updates its player data, and only
  // then does OnUserDataAvailable() set the flag and build new ones. ValidateNimbrelSDKState fills
  // only null pointers, so controllers left alive would carry on with the data from before the
  // merge.
  sdk.UpdatePlayerData();
  OnUserDataAvailable();
  if (loginController_) loginController_->ResetNimbrelLoginStatus();
  // The local profile lets the game go on and just closes the window, while the server's profile
  // restarts the game. The optional is cleared this late because the choice between Write and Drop
  // above needs it too.
  if (localDataOrNull_) {
    localDataOrNull_.reset();
    NimbrelLoginController::CloseNimbrelWindow();
  } else {
    remoteDataOrNull_.reset();
    if (loginController_) loginController_->RestartGame(false, WindowID::None);
  }
}

void NimbrelSDKController::OnUserDataLockError() {
  LogUtils::LogErrorFormat("OnUserDataLockError nimbrelId={0}", platform::Nimbrel::Instance().GetNimbrelUserId());
  // The error is only shown here; no retry is started.
  if (NimbrelLoginWindow* window = NimbrelLoginController::OpenNimbrelLoginWindow()) {
    window->SetLockedErrorState();
  }
}

void NimbrelSDKController::ResetData() {
  // The record in memory belongs to the data being reset: written later, it would land on the
  // new account (or over the server's profile a login brings back).
  if (privateGameStateOrNull_) {
    privateGameStateOrNull_->Dispose(PrivateGameStateController::PendingChanges::Drop);
    privateGameStateOrNull_.reset();
  }
  // userDataAvailable_ and the other two controllers stay as they are. With the record gone, the
  // next pass through ValidateNimbrelSDKState creates a new one.
  platform::Nimbrel::Instance().ResetData();
}

void NimbrelSDKController::Restart() {
  DisposeWatchDogTimer();
  // Uses the default WriteWhenReady for unwritten changes. The configuration and game data flags
  // stay set, so the new user data, together with the privacy answer, is enough to open the gate
  // again.
  DisposeUserData();
  StartWatchDogTimer();
  platform::Nimbrel::Instance().RequestUserData();
}

void NimbrelSDKController::OnConfigUpdated() {
  gameConfigAvailable_ = true;
  // The configuration is brought up to date before the check, which may build the record from its
  // segmentName.
  GameConfigController::Current().OnConfigUpdated();
  LogUtils::LogInfo("NimbrelSDKController.OnConfigUpdated");
  ValidateNimbrelSDKState();
}

void NimbrelSDKController::OnConfigError(const platform::NimbrelErrorMessage&) {
  // As with the game data and user data errors below, this is only logged. The flag stays as it
  // was, and a start that never gets its data is ended by the watchdog.
  LogUtils::LogError("NimbrelSDKController.OnConfigError");
}

void NimbrelSDKController::OnNimbrelGameDataAvailable() {
  gameDataUpdated_ = true;
  LogUtils::LogInfo("NimbrelSDKController.OnNimbrelGameDataAvailable");
  ValidateNimbrelSDKState();
}

void NimbrelSDKController::OnNimbrelGameDataError(const platform::NimbrelErrorMessage& error) {
  LogUtils::LogErrorFormat("NimbrelSDKController.OnNimbrelGameDataError message: {0}",
                           error.message);
}

void NimbrelSDKController::OnUserDataAvailable() {
  LogUtils::LogInfo("NimbrelSDKController.OnUserDataAvailable");
  // A successful load ends the series of retries: the pending one is cancelled and the next sync
  // error waits one second again.
  syncErrors_ = 0;
  syncRetryOrNull_.reset();
  userDataAvailable_ = true;
  ValidateNimbrelSDKState();
}

void NimbrelSDKController::OnUserDataError(const platform::NimbrelErrorMessage& error) {
  LogUtils::LogErrorFormat("NimbrelSDKController.OnUserDataError message: {0}", error.message);
}

void NimbrelSDKController::OnUserDataSyncError() {
  auto& sdk = platform::Nimbrel::Instance();
  LogUtils::LogErrorFormat("OnUserDataSyncError: Nimbrel.loggedIn = {0}", sdk.IsLoggedIn());
  // Errors that arrive while a retry is pending are not counted, so a burst of them uses up one
  // try.
  if (syncRetryOrNull_) return;  // a retry is already on its way
  if (syncErrors_ >= kMaxSyncRetries) {
    LogUtils::LogErrorFormat("OnUserDataSyncError: giving up after {0} tries", syncErrors_);
    syncErrors_ = 0;
    RetireScope scope;
    EventManager::Broadcast(EvFatalErrorHappened{ErrorCode::OnServerConnectionError});
    return;
  }
  // Counts 0 to 4 give 1000, 2000, 4000, 8000 and 16000 ms. The sixth error in a row finds the
  // count at 5 and gives up above, where the count is cleared so that a later error starts a new
  // series.
  const int64_t delayMs = int64_t{1000} << syncErrors_;
  ++syncErrors_;
  syncRetryOrNull_.emplace(TimerType::EngineLogic, delayMs, [this] {
    // Cleared before the request, so an error from this request can schedule the next retry. Left
    // set, it would make OnUserDataSyncError return early and the series would stop.
    syncRetryOrNull_.reset();
    platform::Nimbrel::Instance().RequestUserData();
  });
}

void NimbrelSDKController::OnInitializationCompleted() {
  platform::Log::Debug("Nimbrel initialization completed!");
  // No gate flag is set here: finishing initialization does not open the gate, the data reports
  // do.
  platform::AttributionService::TrackEvent("af_sessionStart");
}

void NimbrelSDKController::ValidateNimbrelSDKState() {
  // The reports may come in any order; each one ends here until the last missing condition is met.
  // A report that comes after the opening passes again, keeps the existing controllers and repeats
  // the broadcast.
  if (!Initialized()) return;
  DisposeWatchDogTimer();
  if (!privateGameStateOrNull_) {
    // The configuration in force: the remote one unless it is older than the built-in one.
    privateGameStateOrNull_ = std::make_unique<PrivateGameStateController>(
        GameConfigController::Current().GetConfig().segmentName);
  }
  if (!playerDataOrNull_) playerDataOrNull_ = std::make_unique<NimbrelPlayerDataController>();
  if (!publicGameStaterOrNull_) {
    publicGameStaterOrNull_ = std::make_unique<LeaderboardController>(GameConfigController::Current(),
                                                                      LeaderBoardSettings::Load());
  }
  auto& sdk = platform::Nimbrel::Instance();
  LogUtils::LogInfoFormat("NimbrelSDKController.NimbrelSDKInitialized. Nimbrel.social={0}",
                          sdk.IsLoggedIn());
  // Flows waiting on the gate may finish inside this broadcast.
  RetireScope scope;
  // Sent after the three controllers exist, so listeners can already fetch them from this
  // component.
  EventManager::Broadcast(EvNimbrelSdkInitialized{});
  sdk.RequestServerTime();
}

void NimbrelSDKController::StartWatchDogTimer() {
  DisposeWatchDogTimer();
  // Widened before the multiplication, so a long duration cannot overflow 32 bits. The default of
  // 30 becomes 30000 ms.
  watchDogTimerOrNull_.emplace(TimerType::EngineLogic,
                               static_cast<int64_t>(watchDogDurationInSec) * 1000,
                               [this] { OnWatchDogTimerComplete(); });
}

void NimbrelSDKController::DisposeWatchDogTimer() { watchDogTimerOrNull_.reset(); }

void NimbrelSDKController::OnWatchDogTimerComplete() {
  DisposeWatchDogTimer();
  SyncNimbrelLoginStatus status;
  // Guest or Social means no login is holding things up, so the start counts as stalled. A status
  // such as Requesting (2) is not ready and leads to another full round.
  if (EventManager::SyncBroadcast(status).IsReady()) {
    RetireScope scope;
    EventManager::Broadcast(EvFatalErrorHappened{ErrorCode::OnServerConnectionError});
    return;
  }
  // A login is still under way: give it another round.
  if (!Initialized()) StartWatchDogTimer();
}

void NimbrelSDKController::DisposeUserData(PrivateGameStateController::PendingChanges pending) {
  // Disposed before the flag drops, so that it can still hand its last changes over.
  if (privateGameStateOrNull_) {
    // The argument concerns only the saved record; the other two controllers are disposed without
    // it. Each pointer is checked and then cleared, so a second call, such as OnDisable after
    // Restart, finds nothing left to dispose.
    privateGameStateOrNull_->Dispose(pending);
    privateGameStateOrNull_.reset();
  }
  if (playerDataOrNull_) {
    playerDataOrNull_->Dispose();
    playerDataOrNull_.reset();
  }
  if (publicGameStaterOrNull_) {
    publicGameStaterOrNull_->Dispose();
    publicGameStaterOrNull_.reset();
  }
  userDataAvailable_ = false;
}

}  // namespace tc
