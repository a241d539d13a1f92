#pragma once

#include <cstdint>
#include <optional>

#include "app/NimbrelSdkEvents.h"
#include "platform/engine/Component.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/Timer.h"

#include <memory>

#include "gameplay/profile/PrivateGameStateController.h"
#include "services/NimbrelLoginController.h"
#include "services/LeaderboardController.h"
#include "services/NimbrelPlayerDataController.h"

namespace tc {

struct SyncNimbrelLoginStatus;
class NimbrelLoginController;

// The game's side of the publishing service. It starts the service and holds the start-up
// gate the whole game waits on: open once the configuration, the user data and the game data
// have been reported and privacy counts as accepted. A watchdog on the engine logic clock ends
// a start that stalls with a fatal error.
class NimbrelSDKController : public platform::Component {
 public:
  int32_t watchDogDurationInSec = 30;
  // A sync error asks again after 1, 2, 4, ... seconds; after this many it gives up.
  static constexpr int32_t kMaxSyncRetries = 5;
  // Owner of the music and sound locks held while one of the service's advertisements plays.
  static constexpr const char* AD_AUDIO_LOCK_OWNER = "NIMBREL_AD";

  // The gate (logs the three flags each time it is asked).
  bool Initialized() const;

  // Asks the service to reset the player's data.
  void ResetData();
  // Drops the user data (closing the gate) and asks for it again under a fresh watchdog.
  void Restart();

  bool GameConfigAvailable() const { return gameConfigAvailable_; }
  bool UserDataAvailable() const { return userDataAvailable_; }
  bool GameDataUpdated() const { return gameDataUpdated_; }
  bool WatchDogRunning() const { return watchDogTimerOrNull_.has_value(); }
  // The saved-record controller of the loaded user data; null while the gate is closed.
  PrivateGameStateController* PrivateGameStateOrNull() const { return privateGameStateOrNull_.get(); }
  // The player-data bridge of the loaded user data; null while the gate is closed.
  NimbrelPlayerDataController* PlayerDataOrNull() const { return playerDataOrNull_.get(); }
  LeaderboardController* LeaderboardOrNull() const { return publicGameStaterOrNull_.get(); }
  // The account login; made when the component starts.
  NimbrelLoginController* LoginControllerOrNull() const { return loginController_.get(); }
  bool MergePending() const { return localDataOrNull_ || remoteDataOrNull_; }

  ~NimbrelSDKController() override;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void OnSyncNimbrelSdkInitilized(SyncNimbrelSdkInitilized& request);
  // Without a login controller (before the start) every player is a guest.
  void OnSyncNimbrelLoginStatus(SyncNimbrelLoginStatus& request);
  void OnUserDataMergeConflict(const platform::MergeConflictData& local,
                               const platform::MergeConflictData& remote);
  void ShowMergeWindow();
  void OnUserDataHandleMerge(bool isLocalProfileSelected);
  void OnUserDataMergeFailed();
  void RetryLastMerge();
  void OnUserDataMergeSuccessful();
  static void OnUserDataLockError();
  void OnConfigUpdated();
  void OnConfigError(const platform::NimbrelErrorMessage& error);
  void OnNimbrelGameDataAvailable();
  void OnNimbrelGameDataError(const platform::NimbrelErrorMessage& error);
  void OnUserDataAvailable();
  void OnUserDataError(const platform::NimbrelErrorMessage& error);
  void OnUserDataSyncError();
  void OnInitializationCompleted();
  void OnPrivacyPolicyAsked();
  void OnPrivacyPolicyStatus(bool accepted);
  static void OnNimbrelReward(const platform::PushNotificationRewardResponse& response);
  static void OnAdStarted();
  static void OnAdFinished();

  void ValidateNimbrelSDKState();
  void StartWatchDogTimer();
  void DisposeWatchDogTimer();
  void OnWatchDogTimerComplete();
  void DisposeUserData(PrivateGameStateController::PendingChanges pending =
                           PrivateGameStateController::PendingChanges::WriteWhenReady);

  bool gameConfigAvailable_ = false;
  bool userDataAvailable_ = false;
  bool gameDataUpdated_ = false;
  std::optional<Timer> watchDogTimerOrNull_;
  std::optional<Timer> syncRetryOrNull_;
  int32_t syncErrors_ = 0;
  std::unique_ptr<PrivateGameStateController> privateGameStateOrNull_;
  std::unique_ptr<NimbrelPlayerDataController> playerDataOrNull_;
  std::unique_ptr<LeaderboardController> publicGameStaterOrNull_;
  std::unique_ptr<NimbrelLoginController> loginController_;
  std::optional<platform::MergeConflictData> localDataOrNull_;
  std::optional<platform::MergeConflictData> remoteDataOrNull_;
};

}  // namespace tc
