#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/ProfileEvents.h"

namespace tc {

struct EvFixedUpdate;
struct EvChapterInitialized;
struct SyncLastLoadedStoryScene;
struct SyncUserSegment;
struct EvTrackMilestoneCompleted;

// Owns the saved record: loads and repairs it from the publishing service, answers every
// profile request and applies every profile update, and writes the whole record on the first
// fixed step after a change at which the service is ready. A change counts as written only
// once the service confirms it. A refused write is tried again a few times; then the player is
// told (the Error window) and the game keeps trying, holding what it could not write in memory,
// also for the controller that comes after a restart.
//
// At load the record is brought in line with the service's transaction log: a level's key or
// mystery box, a trail tier or the connect reward that the service holds as granted is marked
// as received, should the game have been killed between the grant and the record's write. The
// other way round cannot happen: a write waits for the balance changes on their way, and the
// mark of a grant the service refused is taken back before it is written.
class PrivateGameStateController {
 public:
  static constexpr const char* DEFAULT_SEGMENT_NAME = "None";

  explicit PrivateGameStateController(const std::string& segmentName);
  ~PrivateGameStateController();
  PrivateGameStateController(const PrivateGameStateController&) = delete;
  PrivateGameStateController& operator=(const PrivateGameStateController&) = delete;

  enum class PendingChanges {
    WriteWhenReady,  // written if the service is ready now
    Write,           // written: the owner knows the service is there (on quit, as the gate's
                     // parts go one by one)
    Drop,            // after a profile merge the record underneath is another
  };
  // Hands what is not yet written to the service, then drops every subscription.
  void Dispose(PendingChanges pending = PendingChanges::WriteWhenReady);

  // Refusals in a row before the player is told.
  static constexpr int kWriteTries = 3;
  // Fixed steps a write waits at most for the balance changes on their way to the service.
  static constexpr int kStepsToWaitForChanges = 120;
  // After that, fixed steps between two more tries.
  static constexpr int kStepsBetweenLaterTries = 300;

  PrivateGameState& GetPrivateGameState() { return state_; }
  // A text the record could not be read from was set aside at construction.
  bool LoadFailed() const { return loadFailed_; }
  bool WriteInFlight() const { return inFlight_; }

  // The record's text as stored: plain, or escaped once (the whole object); nothing else.
  static std::optional<PrivateGameState> Decode(const std::string& text, std::string* error);

 private:
  template <auto Method>
  void Listen();
  void Load(const std::string& segmentName);
  void BringInLineWithLog();
  bool Ready() const;
  void Write();
  void OnWriteRefused(const std::string& text);
  void OnSyncRecordWrites(SyncRecordWrites& r);
  void OnBalanceChangeRefused(const EvBalanceChangeRefused& e);
  // Takes back the mark a grant under `transactionId` made; false when there was none.
  bool TakeBackMark(PrivateGameState& state, const std::string& transactionId) const;
  // The record as it may be stored now; `withheld` when marks of grants on their way were
  // left out of it.
  std::string TextToWrite(bool& withheld);

  void OnFixedUpdate(const EvFixedUpdate&);
  void OnSyncLevelStats(SyncLevelStats& r);
  void OnUpdateLevelStats(const EvUpdateLevelStats& e);
  void OnSyncFullLevelScores(SyncFullLevelScores& r);
  void OnSyncCaseStarsStats(SyncCaseStarsStats& r);
  void OnSyncCaseMaxAvailableLevel(SyncCaseMaxAvailableLevel& r);
  void OnSyncRewardForLevelReceived(SyncRewardForLevelReceived& r);
  void OnRewardForLevelReceived(const EvRewardForLevelReceived& e);
  void OnSyncStoryPointShown(SyncStoryPointShown& r);
  void OnSyncStoryLineState(SyncStoryLineState& r);
  void OnPromoteStoryLine(const EvPromoteStoryLine& e);
  void OnChapterInitialized(const EvChapterInitialized& e);
  void OnSyncLastLoadedStoryScene(SyncLastLoadedStoryScene& r);
  void OnLifeTimerStarted(const EvLifeTimerStarted& e);
  void OnSyncLifeTimerSavedTime(SyncLifeTimerSavedTime& r);
  void OnSyncUnlimitedLivesSavedState(SyncUnlimitedLivesSavedState& r);
  void OnIsInLevelStateChanged(const EvIsInLevelStateChanged& e);
  void OnSyncIsInLevelSavedState(SyncIsInLevelSavedState& r);
  void OnSetTileSetType(const EvSetTileSetType& e);
  void OnSyncCurrentTileSetType(SyncCurrentTileSetType& r);
  void OnUserSkillChanged(const EvUserSkillChanged& e);
  void OnSyncUserSkill(SyncUserSkill& r);
  void OnTutorialCompleted(const EvTutorialCompleted& e);
  void OnSyncTutorialStats(SyncTutorialStats& r);
  void OnUpdateAchievement(const EvUpdateAchievement& e);
  void OnSyncAchievementStats(SyncAchievementStats& r);
  void OnUpdateChallengeTrailsStats(const EvUpdateChallengeTrailsStats& e);
  void OnUpdateChallengeTrailsStatsTime(const EvUpdateChallengeTrailsStatsTime& e);
  void OnSyncChallengeTrailsStats(SyncChallengeTrailsStats& r);
  void OnUpdateSpecialOffer(const EvUpdateSpecialOffer& e);
  void OnSyncSpecialOfferStats(SyncSpecialOfferStats& r);
  void OnLocalPushNotificationTime(const EvLocalPushNotificationTime& e);
  void OnSyncLocalPushNotificationTime(SyncLocalPushNotificationTime& r);
  void OnTCTTimerStarted(const EvTCTTimerStarted& e);
  void OnTCTTimerUpdate(const EvTCTTimerUpdate& e);
  void OnSyncTCTTimerSavedTime(SyncTCTTimerSavedTime& r);
  void OnIapPurchased(const EvIapPurchased& e);
  void OnSyncIsPayingUser(SyncIsPayingUser& r);
  void OnFacebookRewardRecieved(const EvFacebookRewardRecieved& e);
  void OnSyncFacebookRewardRecieved(SyncFacebookRewardRecieved& r);
  void OnRateTheApp(const EvRateTheApp& e);
  void OnSyncAppRating(SyncAppRating& r);
  void OnSaveTimeOfLifeGift(const EvSaveTimeOfLifeGift& e);
  void OnSyncLastTimestampOfLifeGift(SyncLastTimestampOfLifeGift& r);
  void OnTrackMilestoneCompleted(const EvTrackMilestoneCompleted& e);
  void OnSyncLastCompletedMilestone(SyncLastCompletedMilestone& r);
  void OnSyncUserSegment(SyncUserSegment& r);
  void OnSyncCaseStatsLastViewedState(SyncCaseStatsLastViewedState& r);
  void OnSetCaseStatsLastViewedState(const SetCaseStatsLastViewedState& e);
  void OnSyncViewedCaseNotification(SyncViewedCaseNotification& r);
  void OnSetViewedCaseNotification(const SetViewedCaseNotification& e);

  PrivateGameState state_;
  bool loadFailed_ = false;
  bool disposed_ = false;
  bool inFlight_ = false;
  uint64_t writeSeq_ = 0;
  uint64_t storedSeq_ = 0;
  int refusals_ = 0;
  bool reported_ = false;
  int waitSteps_ = 0;
  int waitedForChanges_ = 0;
  std::string account_;
  // Outlives this object: a confirmation arriving after dispose finds it false.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<std::function<void()>> unsubscribe_;
};

}  // namespace tc
