#include "gameplay/profile/PrivateGameStateController.h"

#include <nlohmann/json.hpp>

#include "app/ShellEvents.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/Consumables.h"
#include "platform/engine/Archive.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/Format.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "runtime/Ticks.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"
#include "ui/ErrorCode.h"

namespace tc {

namespace {

bool IsTileSet(ConsumableType type) {
  const auto v = static_cast<int32_t>(type);
  return (v >= 9 && v <= 15) || (v >= 21 && v <= 23);
}

// The value name of a consumable for the shop; only tile sets are asked for here.
std::string TileSetName(ConsumableType type) { return ToString(type); }

bool CheatActive(CheatId id) {
  SyncCheatState cheat;
  cheat.id = id;
  return EventManager::SyncBroadcast(cheat).active;
}

}  // namespace

template <auto Method>
void PrivateGameStateController::Listen() {
  EventManager::Subscribe<Method>(this);
  unsubscribe_.push_back([this] { EventManager::Unsubscribe<Method>(this); });
}

PrivateGameStateController::PrivateGameStateController(const std::string& segmentName) {
  Listen<&PrivateGameStateController::OnFixedUpdate>();
  Listen<&PrivateGameStateController::OnSyncLevelStats>();
  Listen<&PrivateGameStateController::OnUpdateLevelStats>();
  Listen<&PrivateGameStateController::OnSyncFullLevelScores>();
  Listen<&PrivateGameStateController::OnSyncCaseStarsStats>();
  Listen<&PrivateGameStateController::OnSyncCaseMaxAvailableLevel>();
  Listen<&PrivateGameStateController::OnSyncRewardForLevelReceived>();
  Listen<&PrivateGameStateController::OnRewardForLevelReceived>();
  Listen<&PrivateGameStateController::OnSyncStoryPointShown>();
  Listen<&PrivateGameStateController::OnSyncStoryLineState>();
  Listen<&PrivateGameStateController::OnPromoteStoryLine>();
  Listen<&PrivateGameStateController::OnChapterInitialized>();
  Listen<&PrivateGameStateController::OnSyncLastLoadedStoryScene>();
  Listen<&PrivateGameStateController::OnLifeTimerStarted>();
  Listen<&PrivateGameStateController::OnSyncLifeTimerSavedTime>();
  Listen<&PrivateGameStateController::OnSyncUnlimitedLivesSavedState>();
  Listen<&PrivateGameStateController::OnIsInLevelStateChanged>();
  Listen<&PrivateGameStateController::OnSyncIsInLevelSavedState>();
  Listen<&PrivateGameStateController::OnSetTileSetType>();
  Listen<&PrivateGameStateController::OnSyncCurrentTileSetType>();
  Listen<&PrivateGameStateController::OnUserSkillChanged>();
  Listen<&PrivateGameStateController::OnSyncUserSkill>();
  Listen<&PrivateGameStateController::OnTutorialCompleted>();
  Listen<&PrivateGameStateController::OnSyncTutorialStats>();
  Listen<&PrivateGameStateController::OnUpdateAchievement>();
  Listen<&PrivateGameStateController::OnSyncAchievementStats>();
  Listen<&PrivateGameStateController::OnUpdateChallengeTrailsStats>();
  Listen<&PrivateGameStateController::OnUpdateChallengeTrailsStatsTime>();
  Listen<&PrivateGameStateController::OnSyncChallengeTrailsStats>();
  Listen<&PrivateGameStateController::OnUpdateSpecialOffer>();
  Listen<&PrivateGameStateController::OnSyncSpecialOfferStats>();
  Listen<&PrivateGameStateController::OnLocalPushNotificationTime>();
  Listen<&PrivateGameStateController::OnSyncLocalPushNotificationTime>();
  Listen<&PrivateGameStateController::OnTCTTimerStarted>();
  Listen<&PrivateGameStateController::OnTCTTimerUpdate>();
  Listen<&PrivateGameStateController::OnSyncTCTTimerSavedTime>();
  Listen<&PrivateGameStateController::OnIapPurchased>();
  Listen<&PrivateGameStateController::OnSyncIsPayingUser>();
  Listen<&PrivateGameStateController::OnFacebookRewardRecieved>();
  Listen<&PrivateGameStateController::OnSyncFacebookRewardRecieved>();
  Listen<&PrivateGameStateController::OnRateTheApp>();
  Listen<&PrivateGameStateController::OnSyncAppRating>();
  Listen<&PrivateGameStateController::OnSaveTimeOfLifeGift>();
  Listen<&PrivateGameStateController::OnSyncLastTimestampOfLifeGift>();
  Listen<&PrivateGameStateController::OnTrackMilestoneCompleted>();
  Listen<&PrivateGameStateController::OnSyncLastCompletedMilestone>();
  Listen<&PrivateGameStateController::OnSyncUserSegment>();
  Listen<&PrivateGameStateController::OnSyncCaseStatsLastViewedState>();
  Listen<&PrivateGameStateController::OnSetCaseStatsLastViewedState>();
  Listen<&PrivateGameStateController::OnSyncViewedCaseNotification>();
  Listen<&PrivateGameStateController::OnSetViewedCaseNotification>();
  Load(segmentName);
}

PrivateGameStateController::~PrivateGameStateController() { Dispose(); }

void PrivateGameStateController::Dispose(PendingChanges pending) {
  if (disposed_) return;
  // Nothing the player did is dropped on the way out, unless the record is replaced.
  if (state_.IsDirty()) {
    if (pending == PendingChanges::Write || (pending == PendingChanges::WriteWhenReady && Ready())) {
      Write();
    }
  }
  disposed_ = true;
  *alive_ = false;
  for (auto& off : unsubscribe_) off();
  unsubscribe_.clear();
}

std::optional<PrivateGameState> PrivateGameStateController::Decode(const std::string& text,
                                                                  std::string* error) {
  try {
    return PrivateGameState::FromJson(text);
  } catch (const RecordError& plain) {
    // A record escaped once, as a JSON text or as its bare inside: decode it once.
    for (const std::string& candidate : {text, "\"" + text + "\""}) {
      nlohmann::json j;
      try {
        j = platform::ParseJson(candidate, "the saved record");
      } catch (const platform::DataError&) {
        continue;
      }
      if (!j.is_string()) continue;
      try {
        return PrivateGameState::FromJson(j.get<std::string>());
      } catch (const RecordError&) {
        break;
      }
    }
    if (error) *error = plain.what();
    return std::nullopt;
  }
}

void PrivateGameStateController::Load(const std::string& segmentName) {
  auto& sdk = platform::Nimbrel::Instance();
  const std::string text = sdk.GetPrivateGameState();
  const std::string segment = segmentName.empty() ? DEFAULT_SEGMENT_NAME : segmentName;
  if (text.empty()) {
    LogUtils::LogTraceMaroon("PrivateGameStateController.PrivateGameState. Create EMPTY PROFILE");
    state_ = PrivateGameState();
    state_.SetSegmentName(segment);
    state_.MarkDirty();
  } else {
    LogUtils::LogInfoFormat("PrivateGameStateController. Created priwith {0}", text);
    std::string error;
    std::optional<PrivateGameState> read = Decode(text, &error);
    if (!read) {
      LogUtils::LogErrorFormat("PrivateGameStateController.UpdateState Message:\n{0}", error);
      LogUtils::LogErrorFormat("PrivateGameStateController.UpdateState StackTrace:\n{0}",
                               "PrivateGameStateController.Load");
      LogUtils::LogErrorFormat("PrivateGameStateController.UpdateState game state:\n{0}", text);
      // Kept by the service, never written over; the game answers from a new record.
      sdk.SetAsidePrivateGameState();
      loadFailed_ = true;
      state_ = PrivateGameState();
      state_.SetSegmentName(segment);
      EventManager::Broadcast(EvFatalErrorHappened{ErrorCode::ParseGameStateError});
    } else {
      state_ = std::move(*read);
      const std::string* seg = state_.SegmentName();
      if (!seg || seg->empty()) {
        state_.SetSegmentName(std::string(DEFAULT_SEGMENT_NAME));
        state_.MarkDirty();
      }
      if (state_.LastPlayedCaseId() == CaseId::None) {
        state_.SetLastPlayedCaseId(CaseId::TUT);
        state_.MarkDirty();
      }
      const std::string* milestone = state_.LastCompletedMilestone();
      if (!milestone || milestone->empty()) {
        state_.SetLastCompletedMilestone(std::string(DEFAULT_SEGMENT_NAME));
      }
    }
  }
  // A case's levels list grows only up to the case's levels in the configuration.
  state_.SetLevelsCountOf([](CaseId id) {
    const CaseDesc* desc = GameConfigController::Current().GetConfig().FindCaseDesc(id);
    return desc ? desc->levelsCount : std::numeric_limits<int32_t>::max();
  });
  const std::string* seg = state_.SegmentName();
  EventManager::Broadcast(EvTrackUserSegment{seg ? *seg : std::string()});
}

bool PrivateGameStateController::Ready() const {
  SyncNimbrelLoginStatus status;
  return EventManager::SyncBroadcast(status).InitAndReady();
}

void PrivateGameStateController::Write() {
  // The mark is cleared now and set again should the service refuse this text.
  state_.SetIsDirty(false);
  const std::string text = state_.ToJson();
  const uint64_t seq = ++writeSeq_;
  inFlight_ = true;
  std::weak_ptr<bool> alive = alive_;
  platform::Nimbrel::Instance().SetPrivateGameState(text, [this, alive, seq](bool ok) {
    const auto life = alive.lock();
    if (!life || !*life || seq != writeSeq_) return;  // gone, or a later write supersedes it
    inFlight_ = false;
    if (!ok) {
      LogUtils::LogError("PrivateGameStateController: the service refused the record; trying again");
      state_.MarkDirty();
    }
  });
}

void PrivateGameStateController::OnFixedUpdate(const EvFixedUpdate&) {
  if (!state_.IsDirty()) return;
  if (!Ready()) return;
  Write();
}

void PrivateGameStateController::OnSyncLevelStats(SyncLevelStats& r) {
  r.levelStats = state_.GetLevelStats(r.levelId);
  const int32_t m = state_.MaxAvaialbleLevel(r.levelId.caseId);
  r.locked = m < r.levelId.index && !CheatActive(CheatId::UnlockLevels);
  r.isCurrent = m == r.levelId.index && r.levelStats.stars == 0;
}

void PrivateGameStateController::OnUpdateLevelStats(const EvUpdateLevelStats& e) {
  if (!state_.UpdateLevelStats(e.id, e.stats)) {
    LogUtils::LogErrorFormat("PrivateGameStateController: no level {0} in its case; result not kept",
                             ToString(e.id));
    return;
  }
  if (!e.stats.levelFailed) EventManager::Broadcast(EvLevelStatsChanged{e.id, e.stats});
}

void PrivateGameStateController::OnSyncFullLevelScores(SyncFullLevelScores& r) {
  r.scoreDictionary = state_.GetFullLevelScores();
}

void PrivateGameStateController::OnSyncCaseStarsStats(SyncCaseStarsStats& r) {
  r.starsCount = state_.GetCaseEarnedStars(r.caseId);
}

void PrivateGameStateController::OnSyncCaseMaxAvailableLevel(SyncCaseMaxAvailableLevel& r) {
  r.levelIndex = state_.MaxAvaialbleLevel(r.caseId);
}

void PrivateGameStateController::OnSyncRewardForLevelReceived(SyncRewardForLevelReceived& r) {
  r.received = state_.GetLevelStats(r.levelId).IsRewardReceived(static_cast<int32_t>(r.type));
}

void PrivateGameStateController::OnRewardForLevelReceived(const EvRewardForLevelReceived& e) {
  state_.UpdateLevelRewarardReceived(e.levelId, e.type);
}

void PrivateGameStateController::OnSyncStoryPointShown(SyncStoryPointShown& r) {
  r.shown = state_.IsStoryPointShown(r.id, r.type);
}

void PrivateGameStateController::OnSyncStoryLineState(SyncStoryLineState& r) {
  SyncCurrentChapter chapter;
  EventManager::SyncBroadcast(chapter);
  r.state = state_.GetCaseStats(chapter.caseId).storyLineState;
}

void PrivateGameStateController::OnPromoteStoryLine(const EvPromoteStoryLine& e) {
  if (state_.ChangeStoryLineState(e.state, [] { return CheatActive(CheatId::RepeatStoryPoints); })) {
    LogUtils::LogInfo("ChangeStoryLineState " + ToString(e.state));
    EventManager::Broadcast(EvStoryLinePromoted{e.state});
  }
  LogUtils::LogTraceGreen("OnPromoteStoryLine " + ToString(e.state));
}

void PrivateGameStateController::OnChapterInitialized(const EvChapterInitialized& e) {
  if (static_cast<int32_t>(e.caseId) > 97) return;  // only story cases are remembered
  LogUtils::LogInfo(Format("TEST: OnChapterInitialized / {0} / {1}", e.caseId, e.chapterId));
  state_.SetLastPlayedCaseId(e.caseId);
  state_.SetLastPlayedChapterId(e.chapterId);
  LogUtils::LogInfo(Format("TEST: OnChapterInitialized / {0} / {1}", state_.LastPlayedCaseId(),
                           state_.LastPlayedChapterId()));
}

void PrivateGameStateController::OnSyncLastLoadedStoryScene(SyncLastLoadedStoryScene& r) {
  r.caseId = state_.LastPlayedCaseId();
  r.chapterId = state_.LastPlayedChapterId();
  LogUtils::LogInfo(Format("TEST: OnSyncLastLoadedScene / {0} / {1}", r.caseId, r.chapterId));
}

void PrivateGameStateController::OnLifeTimerStarted(const EvLifeTimerStarted& e) {
  state_.SetUnlimitedLives(e.unlimitedLives);
  SyncCurrentTime now;
  now.timerType = TimerType::RealLogic;
  EventManager::SyncBroadcast(now);
  state_.SetLifeTimerSavedTime(e.estimatedTime + now.time);
}

void PrivateGameStateController::OnSyncLifeTimerSavedTime(SyncLifeTimerSavedTime& r) {
  r.savedTime = state_.LifeTimerSavedTime();
}

void PrivateGameStateController::OnSyncUnlimitedLivesSavedState(SyncUnlimitedLivesSavedState& r) {
  r.enabled = state_.UnlimitedLives();
}

void PrivateGameStateController::OnIsInLevelStateChanged(const EvIsInLevelStateChanged& e) {
  state_.SetIsInLevel(e.isInLevel);
}

void PrivateGameStateController::OnSyncIsInLevelSavedState(SyncIsInLevelSavedState& r) {
  r.isInLevel = state_.IsInLevel();
}

void PrivateGameStateController::OnSetTileSetType(const EvSetTileSetType& e) {
  state_.SetCurrentTileSetType(e.tileSetType);
}

void PrivateGameStateController::OnSyncCurrentTileSetType(SyncCurrentTileSetType& r) {
  r.tileSetType = kTileSet01;
  const ConsumableType stored = state_.CurrentTileSetType();
  if (!IsTileSet(stored)) return;
  SyncConsumable held(stored);
  EventManager::SyncBroadcast(held);
  SyncBundleDesc bundle;
  bundle.bundleName = TileSetName(stored);
  bundle.shopType = 0;
  bundle.priceType = static_cast<ConsumableType>(2);  // Coins
  EventManager::SyncBroadcast(bundle);
  // Chosen only while every piece of the set is held.
  if (bundle.desc && held.count >= bundle.desc->count) r.tileSetType = stored;
}

void PrivateGameStateController::OnUserSkillChanged(const EvUserSkillChanged& e) {
  state_.UpdateUserSkill(e.userSkill, e.levelStars, e.levelId);
}

void PrivateGameStateController::OnSyncUserSkill(SyncUserSkill& r) {
  r.userSkillOrNull = &state_.GetUserSkill();
}

void PrivateGameStateController::OnTutorialCompleted(const EvTutorialCompleted& e) {
  state_.GetTutorialStats(e.id).showsCount += 1;
  state_.MarkDirty();
  EventManager::Broadcast(EvTutorialStatsChanged{e.id});
}

void PrivateGameStateController::OnSyncTutorialStats(SyncTutorialStats& r) {
  r.stats = &state_.GetTutorialStats(r.id);
}

void PrivateGameStateController::OnUpdateAchievement(const EvUpdateAchievement& e) {
  AchievementStats& entry = state_.GetAchievementStats(e.id);
  entry.completed = e.unlocked;
  entry.counter = e.counter;
  state_.MarkDirty();
}

void PrivateGameStateController::OnSyncAchievementStats(SyncAchievementStats& r) {
  r.stats = &state_.GetAchievementStats(r.id);
}

void PrivateGameStateController::OnUpdateChallengeTrailsStats(const EvUpdateChallengeTrailsStats& e) {
  ChallengeTrailsEventStats& entry = state_.GetChallengeTrailsEventStats(e.stats.id, e.stats.startTime);
  entry.introDialogWasShown = e.stats.introDialogWasShown;
  entry.wasRead = e.stats.wasRead;
  entry.rewardGrantedIndex = e.stats.rewardGrantedIndex;
  entry.startTime = e.stats.startTime;
  entry.gameplayTimeLeft = e.stats.gameplayTimeLeft;
  if (e.needResetLevelStats) state_.GetCaseStats(e.stats.id).ResetProgress();
  state_.MarkDirty();
  EventManager::Broadcast(EvChallengeTrailsStateChanged{});
}

void PrivateGameStateController::OnUpdateChallengeTrailsStatsTime(
    const EvUpdateChallengeTrailsStatsTime& e) {
  state_.GetChallengeTrailsEventStats(e.stats.id, e.stats.startTimeInSeconds).gameplayTimeLeft =
      e.stats.gameplayTimeLeft;
  state_.MarkDirty();
}

void PrivateGameStateController::OnSyncChallengeTrailsStats(SyncChallengeTrailsStats& r) {
  r.stats = r.createIfMissing ? &state_.GetChallengeTrailsEventStats(r.id, r.startTime)
                              : state_.FindChallengeTrailsEventStats(r.id, r.startTime);
  r.caseLatestStartTime = state_.LatestChallengeTrailsStart(r.id);
}

void PrivateGameStateController::OnUpdateSpecialOffer(const EvUpdateSpecialOffer& e) {
  SpecialOfferStats& entry = state_.GetSpecialOfferStats(e.stats.id);
  entry.activationTimeInMS = e.stats.activationTimeInMS;
  entry.purchased = e.stats.purchased;
  entry.wasShown = e.stats.wasShown;
  entry.triggerIndex = e.stats.triggerIndex;
  state_.MarkDirty();
}

void PrivateGameStateController::OnSyncSpecialOfferStats(SyncSpecialOfferStats& r) {
  r.stats = &state_.GetSpecialOfferStats(r.id);
}

void PrivateGameStateController::OnLocalPushNotificationTime(const EvLocalPushNotificationTime& e) {
  state_.GetLocalPushNotificationStats(e.type).time = e.time;
  state_.MarkDirty();
}

void PrivateGameStateController::OnSyncLocalPushNotificationTime(SyncLocalPushNotificationTime& r) {
  r.time = state_.GetLocalPushNotificationStats(r.type).time;
}

void PrivateGameStateController::OnTCTTimerStarted(const EvTCTTimerStarted& e) {
  state_.SetTimeChallangeTrailSavedTime(e.timeLeft);
}

void PrivateGameStateController::OnTCTTimerUpdate(const EvTCTTimerUpdate& e) {
  if (e.timeLeft < state_.TimeChallangeTrailSavedTime()) state_.SetTimeChallangeTrailSavedTime(e.timeLeft);
}

void PrivateGameStateController::OnSyncTCTTimerSavedTime(SyncTCTTimerSavedTime& r) {
  r.timeLeft = state_.TimeChallangeTrailSavedTime();
}

void PrivateGameStateController::OnIapPurchased(const EvIapPurchased&) { state_.SetIsPayingUser(true); }

void PrivateGameStateController::OnSyncIsPayingUser(SyncIsPayingUser& r) {
  r.isPayingUser = state_.IsPayingUser();
}

void PrivateGameStateController::OnFacebookRewardRecieved(const EvFacebookRewardRecieved&) {
  state_.SetFacebookRewardRecieved(true);
}

void PrivateGameStateController::OnSyncFacebookRewardRecieved(SyncFacebookRewardRecieved& r) {
  r.rewardRecieved = state_.FacebookRewardRecieved();
}

void PrivateGameStateController::OnRateTheApp(const EvRateTheApp& e) { state_.SetAppRating(e.appRating); }

void PrivateGameStateController::OnSyncAppRating(SyncAppRating& r) { r.appRating = state_.AppRating(); }

void PrivateGameStateController::OnSaveTimeOfLifeGift(const EvSaveTimeOfLifeGift& e) {
  state_.SetGift(e.userid, e.timeStamp);
}

void PrivateGameStateController::OnSyncLastTimestampOfLifeGift(SyncLastTimestampOfLifeGift& r) {
  r.timeStamp = 0;
  for (const auto& [id, stamp] : state_.DatesOfFacebookHeartGifts()) {
    if (id == r.userid) r.timeStamp = stamp;
  }
}

void PrivateGameStateController::OnTrackMilestoneCompleted(const EvTrackMilestoneCompleted& e) {
  state_.SetLastCompletedMilestone(e.name);
}

void PrivateGameStateController::OnSyncLastCompletedMilestone(SyncLastCompletedMilestone& r) {
  const std::string* name = state_.LastCompletedMilestone();
  r.name = name ? *name : std::string();
}

void PrivateGameStateController::OnSyncUserSegment(SyncUserSegment& r) {
  const std::string* name = state_.SegmentName();
  r.segmentName = name ? *name : std::string();
}

void PrivateGameStateController::OnSyncCaseStatsLastViewedState(SyncCaseStatsLastViewedState& r) {
  r.SetLastStateViewedByUser(state_.GetCaseStats(r.caseId).lastStateViewedByUser);
}

void PrivateGameStateController::OnSetCaseStatsLastViewedState(const SetCaseStatsLastViewedState& e) {
  state_.GetCaseStats(e.caseId).lastStateViewedByUser = e.lastStateViewedByUser;
  EventManager::Broadcast(EvCaseStatsViewedStateChanged{});
  state_.MarkDirty();
}

void PrivateGameStateController::OnSyncViewedCaseNotification(SyncViewedCaseNotification& r) {
  r.newCaseNotificationShown = state_.GetCaseStats(r.caseId).newCaseNotificationShown;
}

void PrivateGameStateController::OnSetViewedCaseNotification(const SetViewedCaseNotification& e) {
  state_.GetCaseStats(e.caseId).newCaseNotificationShown = true;
  state_.MarkDirty();
}

}  // namespace tc
