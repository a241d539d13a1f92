/*
 * Holds the player's record while the game runs and carries it between the event bus and the
 * online service. Construction subscribes the handlers and then loads a text, decoding it,
 * starting a new record or going on from one kept after a refusal. From then on requests are
 * answered from the record in memory, while notices change it and mark it changed. The fixed step
 * turns that mark into a numbered write of the whole record, and the service's answer either
 * settles the write or sets the mark again. Rewards need extra care, since their marks must agree
 * with grants the service answers separately.
 */
#include "gameplay/profile/PrivateGameStateController.h"

#include <nlohmann/json.hpp>

#include "app/ShellEvents.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/TransactionIds.h"
#include "platform/engine/Archive.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/Format.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "runtime/CommandReaper.h"
#include "runtime/Ticks.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"
#include "ui/ErrorCode.h"

namespace tc {

namespace {

// Both ranges are inclusive, so 9 (kTileSet01), 15, 21 and 23 pass while 16 to 20 do not.
bool IsTileSet(ConsumableType type) {
  const auto v = static_cast<int32_t>(type);
  return (v >= 9 && v <= 15) || (v >= 21 && v <= 23);
}

// The value name of a consumable for the shop; only tile sets are asked for here.
std::string TileSetName(ConsumableType type) { return ToString(type); }

// Asks over the event bus and reads the answer from the request that the broadcast hands back.
bool CheatActive(CheatId id) {
  SyncCheatState cheat;
  cheat.id = id;
  return EventManager::SyncBroadcast(cheat).active;
}

// A record the service kept refusing, held for the next controller of the same account (the
// Error window's retry restarts the game).
struct KeptRecord {
  // Compared with the account signed in at the next load; the text is taken up only when they are
  // equal.
  std::string account;
  std::string text;
};
// One slot for the whole process. As a function-local static it outlives each controller, which is
// what lets one leave a text for the next. The reference lets callers fill and clear it in place.
std::optional<KeptRecord>& Kept() {
  static std::optional<KeptRecord> kept;
  return kept;
}

}  // namespace

// Subscribes one handler and stores the matching unsubscription beside it, so the constructor's
// list is the only one to maintain. The closure holds a bare this, so it has to run before the
// object is gone; Dispose sees to that.
template <auto Method>
void PrivateGameStateController::Listen() {
  EventManager::Subscribe<Method>(this);
  unsubscribe_.push_back([this] { EventManager::Unsubscribe<Method>(this); });
}

// The handlers are in place before Load because Load itself broadcasts: a listener that answers
// the segment notice by asking for the record already finds this controller. A new handler needs a
// Listen line here, and nothing at the other end.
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
  Listen<&PrivateGameStateController::OnSyncRecordWrites>();
  Listen<&PrivateGameStateController::OnBalanceChangeRefused>();
  Load(segmentName);
}

// Does nothing when Dispose has already run, so an earlier explicit choice about pending changes
// stands.
PrivateGameStateController::~PrivateGameStateController() { Dispose(); }

// Write sends a changed record at once, WriteWhenReady only if the service is ready, and Drop
// sends nothing. The write comes before the alive flag is cleared, so an answer given during the
// call is still handled; one arriving later is ignored.
void PrivateGameStateController::Dispose(PendingChanges pending) {
  if (disposed_) return;
  // Nothing the player did is dropped on the way out, unless the record is replaced.
  if (state_.IsDirty()) {
    if (pending == PendingChanges::Write || (pending == PendingChanges::WriteWhenReady && Ready())) {
      Write();
    }
  }
  if (pending == PendingChanges::Drop) {
    // Without this a text kept from an earlier refusal would come back in the next controller and
    // undo the replacement.
    Kept().reset();
  } else if (refusals_ > 0) {
    // The last write may be refused too: the next controller starts from this text.
    bool withheld = false;
    // The withheld flag is not needed here: the next Load marks a kept record as changed anyway,
    // and marks held back are made again from the service's log if the grants went through.
    Kept() = KeptRecord{account_, TextToWrite(withheld)};
  }
  // Write callbacks still on their way look at this flag before they touch the object.
  disposed_ = true;
  *alive_ = false;
  for (auto& off : unsubscribe_) off();
  unsubscribe_.clear();
}

// Tries the text as it stands, then as a JSON string, then as the inside of one with its quotes
// put back. For example, "{\"IsDirty\":false}" is unescaped by the second try, and
// {\"IsDirty\":false} without the outer quotes by the third. An empty result means none of them
// gave a record; error may be null.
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
        // Expected for the bare inside of a string, which is no JSON until the next candidate adds
        // the quotes.
        continue;
      }
      // Valid JSON of another kind, such as an object that is not a record, has nothing left to
      // unescape.
      if (!j.is_string()) continue;
      try {
        return PrivateGameState::FromJson(j.get<std::string>());
      } catch (const RecordError&) {
        // A string was unescaped and still holds no record; a second level of escaping is not
        // tried.
        break;
      }
    }
    // The message comes from the first, plain reading, which describes the text as it was
    // received.
    if (error) *error = plain.what();
    return std::nullopt;
  }
}

// Chooses the text, turns it into a record and repairs its gaps, then installs the level limit,
// matches the reward marks with the service's log and announces the segment. That order matters:
// the limit belongs to the record object, and the log step relies on it.
void PrivateGameStateController::Load(const std::string& segmentName) {
  auto& sdk = platform::Nimbrel::Instance();
  account_ = sdk.GetNimbrelUserId();
  std::string text = sdk.GetPrivateGameState();
  bool kept = false;
  // The slot is used only by the account that filled it.
  if (Kept() && Kept()->account == account_) {
    // Newer than what the service holds: what it refused to store.
    text = std::move(Kept()->text);
    kept = true;
    LogUtils::LogInfo("PrivateGameStateController: going on from the record not saved before");
  }
  // Emptied whether it matched or not, so a text kept for one account does not wait through a
  // session of another.
  Kept().reset();
  const std::string segment = segmentName.empty() ? DEFAULT_SEGMENT_NAME : segmentName;
  if (text.empty()) {
    LogUtils::LogTraceMaroon("PrivateGameStateController.PrivateGameState. Create EMPTY PROFILE");
    state_ = PrivateGameState();
    state_.SetSegmentName(segment);
    // Marked so that the new profile reaches the service even if the player changes nothing.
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
      // Keeps the log step below from running on the blank record that stands in for the
      // unreadable one.
      loadFailed_ = true;
      state_ = PrivateGameState();
      state_.SetSegmentName(segment);
      EventManager::Broadcast(EvFatalErrorHappened{ErrorCode::ParseGameStateError});
    } else {
      state_ = std::move(*read);
      const std::string* seg = state_.SegmentName();
      // A segment already in the record wins over the one passed in, and a gap is filled with the
      // default name. The argument therefore counts only when a new record is made.
      if (!seg || seg->empty()) {
        state_.SetSegmentName(std::string(DEFAULT_SEGMENT_NAME));
        state_.MarkDirty();
      }
      // The last loaded scene is answered from this field, so it has to name a real case.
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
  // Write clears the mark before it builds the text, so a kept text can read back as unchanged
  // although the service does not hold it. Marking it here gets it sent again.
  if (kept) state_.MarkDirty();
  if (!loadFailed_) BringInLineWithLog();
  const std::string* seg = state_.SegmentName();
  EventManager::Broadcast(EvTrackUserSegment{seg ? *seg : std::string()});
}

// Goes through three kinds of grant in the service's log: level rewards, trail tiers and the
// Facebook reward. It only adds marks that are missing, so a repeated run over the same log
// changes nothing more.
void PrivateGameStateController::BringInLineWithLog() {
  // A grant reaches the service before the record that marks it is written: a kill in between
  // leaves the mark to be made here. The grant's id makes a replayed one none.
  auto& sdk = platform::Nimbrel::Instance();
  for (const std::string& id : sdk.GetTransactionIds(TransactionIds::LevelPrefix(account_))) {
    const auto grant = TransactionIds::ParseLevel(id);
    if (!grant) continue;
    const LevelRewardType type = grant->key ? LevelRewardType::Key : LevelRewardType::MysteryBox;
    if (state_.GetLevelStats(grant->level).IsRewardReceived(static_cast<int32_t>(type))) continue;
    // False for a level outside its case's range; such a grant leaves no mark and no log line.
    if (!state_.UpdateLevelRewarardReceived(grant->level, type)) continue;
    LogUtils::LogInfoFormat("PrivateGameStateController: {0} of {1} was granted before the record "
                            "was saved; marked as received",
                            type, ToString(grant->level));
  }
  for (const std::string& id : sdk.GetTransactionIds(TransactionIds::TrailPrefix(account_))) {
    const auto grant = TransactionIds::ParseTrail(id);
    if (!grant) continue;
    ChallengeTrailsEventStats* run = state_.FindChallengeTrailsEventStats(grant->caseId, grant->startTime);
    if (!run || run->startTime != grant->startTime) {
      run = &state_.GetChallengeTrailsEventStats(grant->caseId, grant->startTime);
      run->startTime = grant->startTime;
    }
    // The index counts granted tiers, so it is one more than the last tier granted. For a grant of
    // tier 2, an index of 3 or more already covers it, while an index of 1 is raised to 3.
    if (run->rewardGrantedIndex > grant->tier) continue;
    run->rewardGrantedIndex = grant->tier + 1;
    // Fields changed through the stored entry do not mark the record by themselves, unlike its
    // setters.
    state_.MarkDirty();
    LogUtils::LogInfoFormat("PrivateGameStateController: tier {0} of the trail {1} was granted before "
                            "the record was saved; marked as granted",
                            grant->tier, grant->caseId);
  }
  if (!state_.FacebookRewardRecieved() &&
      !sdk.GetTransactionIds(TransactionIds::FacebookConnectPrefix(account_)).empty()) {
    state_.SetFacebookRewardRecieved(true);
  }
}

// Tells which write number will hold all present changes and which is the latest stored, so a
// caller can wait until stored reaches holding. With 4 writes made, a changed record gives 5, and
// an unchanged one gives 4 while write 4 is unanswered.
void PrivateGameStateController::OnSyncRecordWrites(SyncRecordWrites& r) {
  r.holding = state_.IsDirty() ? writeSeq_ + 1 : writeSeq_;
  // Nothing waits for a write when nothing changed since the last one stored.
  if (!state_.IsDirty() && !inFlight_) r.holding = storedSeq_;
  r.stored = storedSeq_;
}

// Asked anew on each call, since the login state can change between two steps.
bool PrivateGameStateController::Ready() const {
  SyncNimbrelLoginStatus status;
  return EventManager::SyncBroadcast(status).InitAndReady();
}

// Sends a snapshot of the whole record. The mark has to be cleared before the text is built
// because the text contains it. A change made while the answer is pending sets the mark again and
// goes out with a later write.
void PrivateGameStateController::Write() {
  // The mark is cleared now and set again should the service refuse this text, or should a
  // grant's mark be held back from it.
  state_.SetIsDirty(false);
  bool withheld = false;
  const std::string text = TextToWrite(withheld);
  // The text sent lacks a mark that the live record has, so another write must follow.
  if (withheld) state_.MarkDirty();
  // The number and the in-flight flag are set before the call, so that an answer arriving during
  // the call is already matched to this write.
  const uint64_t seq = ++writeSeq_;
  inFlight_ = true;
  std::weak_ptr<bool> alive = alive_;
  // The callback keeps its own copy of the text, as a refusal has to hold on to exactly what was
  // sent.
  platform::Nimbrel::Instance().SetPrivateGameState(text, [this, alive, seq, text](bool ok) {
    // Guards both cases in which this must not be used: the object is gone, or it still exists but
    // has been disposed.
    const auto life = alive.lock();
    if (!life || !*life) return;
    // Each write holds the whole record: a stored one holds every change before it.
    if (ok) storedSeq_ = std::max(storedSeq_, seq);
    if (seq != writeSeq_) return;  // a later write holds this one's changes
    inFlight_ = false;
    if (!ok) {
      OnWriteRefused(text);
      return;
    }
    if (reported_) LogUtils::LogInfo("PrivateGameStateController: the record is saved again");
    // A stored write ends the run of failures, so later trouble gets its full number of quick
    // tries and its own report.
    refusals_ = 0;
    reported_ = false;
  });
}

// Setting the mark again is what causes the retry, as the fixed step writes only a changed record.
// The first refusals are retried without a pause; from kWriteTries on, the tries are spaced out
// and the player is told once.
void PrivateGameStateController::OnWriteRefused(const std::string& text) {
  state_.MarkDirty();
  const platform::NimbrelErrorMessage& refusal = platform::Nimbrel::Instance().Refusal();
  // Another device holds the account: the login window says so, and the write waits for it.
  if (refusal.name == "UserDataLockError") return;
  ++refusals_;
  Kept() = KeptRecord{account_, text};
  const std::string why = refusal.message.empty() ? "the service refused it" : refusal.message;
  if (refusals_ < kWriteTries) {
    LogUtils::LogErrorFormat("PrivateGameStateController: the record was not saved ({0}); trying again", why);
    return;
  }
  // Set again at each refusal from here on, so every later try waits its full number of steps.
  waitSteps_ = kStepsBetweenLaterTries;
  if (reported_) return;
  // Set before the broadcast and cleared only by a stored write, so one run of failures gives one
  // notice.
  reported_ = true;
  LogUtils::LogErrorFormat("PrivateGameStateController: the progress cannot be saved: {0}", why);
  RetireScope scope;
  EventManager::Broadcast(EvProgressNotSaved{why});
}

// Each test may put the write off to a later step; the mark stays set meanwhile, so nothing is
// lost by returning. The pause counter runs down only while there is something to write.
void PrivateGameStateController::OnFixedUpdate(const EvFixedUpdate&) {
  if (!state_.IsDirty()) return;
  if (waitSteps_ > 0) {
    --waitSteps_;
    return;
  }
  if (!Ready()) return;
  // A mark written before its grant is answered could outlive a refused grant.
  SyncBalanceChangesInFlight changes;
  // The counter moves only while a balance change is unanswered, because the second test is
  // skipped when the count is 0. It limits the wait: after kStepsToWaitForChanges steps the write
  // goes ahead, and TextToWrite leaves the unanswered marks out.
  if (EventManager::SyncBroadcast(changes).count > 0 && waitedForChanges_++ < kStepsToWaitForChanges) {
    return;
  }
  waitedForChanges_ = 0;
  Write();
}

// The reverse of the log step in Load: reads from the transaction id which reward it granted and
// removes that mark. It works on the record passed in, which is the live one after a refusal and a
// copy when a text is being built. False means there was no such mark to remove.
bool PrivateGameStateController::TakeBackMark(PrivateGameState& state, const std::string& transactionId) const {
  if (const auto level = TransactionIds::ParseLevel(transactionId)) {
    const LevelRewardType type = level->key ? LevelRewardType::Key : LevelRewardType::MysteryBox;
    CaseStats& c = state.GetCaseStats(level->level.caseId);
    const auto index = static_cast<size_t>(level->level.index);
    // The order of the tests keeps the subscript in range: a negative index is caught first, then
    // one past the end of the list, and only then is the entry read.
    if (level->level.index < 0 || index >= c.levelStats.size() ||
        !c.levelStats[index].IsRewardReceived(static_cast<int32_t>(type))) {
      return false;
    }
    c.levelStats[index].ClearRewardReceived(static_cast<int32_t>(type));
  } else if (const auto trail = TransactionIds::ParseTrail(transactionId)) {
    ChallengeTrailsEventStats* run = state.FindChallengeTrailsEventStats(trail->caseId, trail->startTime);
    // The start is compared again because a lookup with start 0 may return a run of the case with
    // another start. An index not above the tier means that the tier is not marked.
    if (!run || run->startTime != trail->startTime || run->rewardGrantedIndex <= trail->tier) return false;
    // Tiers are stored as one count, so the tiers above this one lose their mark too: index 4 and
    // tier 2 give 2.
    run->rewardGrantedIndex = trail->tier;
  } else if (transactionId.rfind(TransactionIds::FacebookConnectPrefix(account_), 0) == 0 &&
             state.FacebookRewardRecieved()) {
    state.SetFacebookRewardRecieved(false);
  } else {
    return false;
  }
  state.MarkDirty();
  return true;
}

void PrivateGameStateController::OnBalanceChangeRefused(const EvBalanceChangeRefused& e) {
  // The player did not get it: the mark goes, so that it can be earned again.
  if (TakeBackMark(state_, e.transactionId)) {
    LogUtils::LogErrorFormat("PrivateGameStateController: {0} was not granted; its mark is taken back",
                             e.transactionId);
  }
}

// Gives the text of the record without the marks of grants that are still unanswered, and reports
// through withheld whether one was left out.
std::string PrivateGameStateController::TextToWrite(bool& withheld) {
  // A grant still on its way may yet be refused: its mark is not written before the answer.
  // Taken by the service, it is marked again at the next start from the service's log.
  withheld = false;
  SyncBalanceChangesInFlight changes;
  EventManager::SyncBroadcast(changes);
  if (changes.transactionIds.empty()) return state_.ToJson();
  // The marks are removed from a copy, so the running game still sees the rewards as received and
  // does not offer them again.
  PrivateGameState copy = state_;
  // The call stands before the or on purpose: the other way round, the first mark removed would
  // stop the remaining ids from being handled.
  for (const std::string& id : changes.transactionIds) withheld = TakeBackMark(copy, id) || withheld;
  // Removing a mark also marks the copy as changed, and that must not end up in the saved text.
  copy.SetIsDirty(false);
  return copy.ToJson();
}

// The available level is the number of levels with stars, which serves as the index of the next
// one to play. With 3 of them, index 3 is open, and current while it has no stars, and index 4 is
// locked unless the cheat is on.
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
  // A failed attempt is still merged into the record but not announced. The notice carries the
  // result just played, which need not be the best one kept.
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

// The request names no case; the answer is for the case of the chapter now open, which is asked
// for first.
void PrivateGameStateController::OnSyncStoryLineState(SyncStoryLineState& r) {
  SyncCurrentChapter chapter;
  EventManager::SyncBroadcast(chapter);
  r.state = state_.GetCaseStats(chapter.caseId).storyLineState;
}

void PrivateGameStateController::OnPromoteStoryLine(const EvPromoteStoryLine& e) {
  // The cheat is handed over as a function, leaving it to the record to ask. The promotion is
  // announced only when the line moved, while the trace below is written either way.
  if (state_.ChangeStoryLineState(e.state, [] { return CheatActive(CheatId::RepeatStoryPoints); })) {
    LogUtils::LogInfo("ChangeStoryLineState " + ToString(e.state));
    EventManager::Broadcast(EvStoryLinePromoted{e.state});
  }
  LogUtils::LogTraceGreen("OnPromoteStoryLine " + ToString(e.state));
}

void PrivateGameStateController::OnChapterInitialized(const EvChapterInitialized& e) {
  // For higher ids the stored case and chapter stay as they were, so the last loaded scene remains
  // the story case visited before.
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
  // Stored as a point on the RealLogic clock and not as a duration: an estimate of 600 at time
  // 10000 is saved as 10600.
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
  // Set first, so that each way out below leaves a usable answer. The stored choice is not changed
  // when pieces are lacking: with 5 held of a bundle of 6 the answer is kTileSet01, and the chosen
  // set returns once the sixth is held.
  r.tileSetType = kTileSet01;
  const ConsumableType stored = state_.CurrentTileSetType();
  if (!IsTileSet(stored)) return;
  SyncConsumable held(stored);
  EventManager::SyncBroadcast(held);
  SyncBundleDesc bundle;
  // The bundle is looked up by the enum value's name, so the two names have to agree.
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
  // Points at the record's own value, so the reader also sees later changes.
  r.userSkillOrNull = &state_.GetUserSkill();
}

void PrivateGameStateController::OnTutorialCompleted(const EvTutorialCompleted& e) {
  state_.GetTutorialStats(e.id).showsCount += 1;
  // The counter was raised through the stored entry, which sets no mark. The notice follows last,
  // so its listeners read the new count.
  state_.MarkDirty();
  EventManager::Broadcast(EvTutorialStatsChanged{e.id});
}

void PrivateGameStateController::OnSyncTutorialStats(SyncTutorialStats& r) {
  // Points into a list that can move when another entry is created, so use it at once and do not
  // keep it. Asking for an unknown tutorial creates its entry and thereby marks the record
  // changed.
  r.stats = &state_.GetTutorialStats(r.id);
}

void PrivateGameStateController::OnUpdateAchievement(const EvUpdateAchievement& e) {
  AchievementStats& entry = state_.GetAchievementStats(e.id);
  // Both values replace what was stored; the sender passes the full counter and not an increase.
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
  // Clears the case's level results only; its story line and viewed state remain.
  if (e.needResetLevelStats) state_.GetCaseStats(e.stats.id).ResetProgress();
  state_.MarkDirty();
  EventManager::Broadcast(EvChallengeTrailsStateChanged{});
}

void PrivateGameStateController::OnUpdateChallengeTrailsStatsTime(
    const EvUpdateChallengeTrailsStatsTime& e) {
  // Touches only the time left and sends no notice, unlike the full update above. A run that is
  // not found is created.
  state_.GetChallengeTrailsEventStats(e.stats.id, e.stats.startTimeInSeconds).gameplayTimeLeft =
      e.stats.gameplayTimeLeft;
  state_.MarkDirty();
}

void PrivateGameStateController::OnSyncChallengeTrailsStats(SyncChallengeTrailsStats& r) {
  // Without createIfMissing the answer can be null and the record stays unchanged.
  r.stats = r.createIfMissing ? &state_.GetChallengeTrailsEventStats(r.id, r.startTime)
                              : state_.FindChallengeTrailsEventStats(r.id, r.startTime);
  // Read after the lookup, so a run created just now is already counted.
  r.caseLatestStartTime = state_.LatestChallengeTrailsStart(r.id);
}

void PrivateGameStateController::OnUpdateSpecialOffer(const EvUpdateSpecialOffer& e) {
  // Takes over all fields but the id, so the sender has to fill in the ones it does not mean to
  // change.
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
  // A type that was not saved before gets an entry here and answers 0.
  r.time = state_.GetLocalPushNotificationStats(r.type).time;
}

void PrivateGameStateController::OnTCTTimerStarted(const EvTCTTimerStarted& e) {
  state_.SetTimeChallangeTrailSavedTime(e.timeLeft);
}

void PrivateGameStateController::OnTCTTimerUpdate(const EvTCTTimerUpdate& e) {
  // Updates can only lower the stored time: with 120 stored, 90 is taken and 150 ignored. Raising
  // it takes a new start of the timer.
  if (e.timeLeft < state_.TimeChallangeTrailSavedTime()) state_.SetTimeChallangeTrailSavedTime(e.timeLeft);
}

void PrivateGameStateController::OnSyncTCTTimerSavedTime(SyncTCTTimerSavedTime& r) {
  r.timeLeft = state_.TimeChallangeTrailSavedTime();
}

// Goes one way: no handler here sets it back to false.
void PrivateGameStateController::OnIapPurchased(const EvIapPurchased&) { state_.SetIsPayingUser(true); }

void PrivateGameStateController::OnSyncIsPayingUser(SyncIsPayingUser& r) {
  r.isPayingUser = state_.IsPayingUser();
}

void PrivateGameStateController::OnFacebookRewardRecieved(const EvFacebookRewardRecieved&) {
  // Set when the reward is announced; should the service refuse the grant, TakeBackMark clears it
  // again.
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
  // Stays 0 when no gift to this user is recorded.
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
  // A missing name is answered as an empty string, so the asker cannot tell the two apart.
  r.name = name ? *name : std::string();
}

void PrivateGameStateController::OnSyncUserSegment(SyncUserSegment& r) {
  const std::string* name = state_.SegmentName();
  r.segmentName = name ? *name : std::string();
}

void PrivateGameStateController::OnSyncCaseStatsLastViewedState(SyncCaseStatsLastViewedState& r) {
  // A case without an entry gets one here and answers Locked.
  r.SetLastStateViewedByUser(state_.GetCaseStats(r.caseId).lastStateViewedByUser);
}

void PrivateGameStateController::OnSetCaseStatsLastViewedState(const SetCaseStatsLastViewedState& e) {
  state_.GetCaseStats(e.caseId).lastStateViewedByUser = e.lastStateViewedByUser;
  // Sent after the new state is stored, so a listener that asks back gets the new value.
  EventManager::Broadcast(EvCaseStatsViewedStateChanged{});
  state_.MarkDirty();
}

void PrivateGameStateController::OnSyncViewedCaseNotification(SyncViewedCaseNotification& r) {
  r.newCaseNotificationShown = state_.GetCaseStats(r.caseId).newCaseNotificationShown;
}

void PrivateGameStateController::OnSetViewedCaseNotification(const SetViewedCaseNotification& e) {
  // The request carries only the case: the flag can be set this way but not cleared.
  state_.GetCaseStats(e.caseId).newCaseNotificationShown = true;
  state_.MarkDirty();
}

}  // namespace tc
