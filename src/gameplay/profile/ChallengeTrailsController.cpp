/*
 * Runs the timed challenge trails: picks the current event, keeps its run record and grants the
 * tiers reached. Start copies the configuration, builds the unlock rule and calls ValidateState,
 * which chooses an active or upcoming event and sets a timer that calls it again at the next
 * change. The sync handlers answer from that choice and from the run records, which are read and
 * updated through the event bus. The intro command asks for this state to decide whether to open
 * the promo dialog, and the dialog marks the run as shown.
 */
#include "gameplay/profile/ChallengeTrailsController.h"

#include <string>
#include <utility>

#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConditionContainer.h"
#include "gameplay/profile/ConditionController.h"
#include "gameplay/profile/ContentUnlockController.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/RewardUtils.h"
#include "gameplay/profile/TransactionIds.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "ui/CmdWindow.h"
#include "ui/UiComponents.h"
#include "ui/WindowContexts.h"

namespace tc {

// The keys equal the member names and are the ones read from the settings file, so renaming one
// here means changing the file too.
void ChallengeTrailsEventViewDesc::Serialize(platform::Archive& a) {
  a.Field("id", id)
      .Field("startupDialog", startupDialog)
      .Field("star72", star72)
      .Field("star92", star92)
      .Field("star176", star176)
      .Field("star224", star224)
      .Field("eventNameTitle", eventNameTitle)
      .Field("unlockDesc", unlockDesc)
      .Field("progressBarLocationTooltip", progressBarLocationTooltip)
      .Field("starsInfoDesc1", starsInfoDesc1)
      .Field("starsInfoDesc2", starsInfoDesc2)
      .Field("pinDecor", pinDecor)
      .Field("pinBackground", pinBackground)
      .Field("pinTail", pinTail)
      .Field("pinStar", pinStar)
      .Field("progressBarLocation", progressBarLocation)
      .Field("progressBarGame", progressBarGame)
      .Field("progressBarStar", progressBarStar)
      .Field("progressBarCounter", progressBarCounter);
}

SyncLevelsAmountFromConfig::SyncLevelsAmountFromConfig(std::vector<int32_t> levels)
    : listOfLevels(std::move(levels)) {
  // The size is taken from the member, because the parameter has already been moved from.
  LogUtils::LogInfo("SyncLevelsAmountFromConfig: listOfLevels count" +
                    std::to_string(listOfLevels.size()));
}

namespace {

// Looks a run up without creating it. The result can be null, and callers that need this exact run
// also compare its startTime. caseLatest, when given, receives the latest start time recorded for
// the case.
ChallengeTrailsEventStats* FindRun(CaseId id, int64_t startTime, int64_t* caseLatest = nullptr) {
  SyncChallengeTrailsStats r;
  r.id = id;
  r.startTime = startTime;
  r.createIfMissing = false;
  EventManager::SyncBroadcast(r);
  if (caseLatest) *caseLatest = r.caseLatestStartTime;
  return r.stats;
}

// Indexed by the numeric value of currentState_, so the order must follow the State enum, and a
// new state needs a name here.
constexpr const char* kStateNames[] = {"Wait", "Scheduled", "Active"};

}  // namespace

// Unsubscribing here keeps the event bus from calling a destroyed object. Dispose may already have
// run from OnDestroy; it resets what it releases, so a second call finds nothing to do.
ChallengeTrailsController::~ChallengeTrailsController() {
  OnDisable();
  Dispose();
}

void ChallengeTrailsController::Serialize(platform::Archive& a) {
  a.Field("settingsPath", settingsPath);
}

// Loads only the view descriptions; the events themselves come from the game configuration in
// Start. A failure is logged and the trails go on without views.
void ChallengeTrailsController::Awake() {
  if (settingsPath.empty()) return;
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) return;
  std::string error;
  const auto text = engine->ReadData(settingsPath, &error);
  if (!text) {
    platform::Log::Error(error);
    return;
  }
  try {
    // Parsed into a local first, so a file that fails halfway leaves desc untouched.
    ChallengeTrailsSettings read;
    platform::FromJson(platform::ParseJson(*text, settingsPath), read, settingsPath);
    desc = std::move(read);
  } catch (const std::exception& e) {
    platform::Log::Error(e.what());
  }
}

void ChallengeTrailsController::OnEnable() {
  EventManager::Subscribe<&ChallengeTrailsController::OnSyncState>(this);
  EventManager::Subscribe<&ChallengeTrailsController::OnSyncCurrent>(this);
  EventManager::Subscribe<&ChallengeTrailsController::OnSyncReward>(this);
  EventManager::Subscribe<&ChallengeTrailsController::OnSyncGrant>(this);
}

void ChallengeTrailsController::OnDisable() {
  EventManager::Unsubscribe<&ChallengeTrailsController::OnSyncState>(this);
  EventManager::Unsubscribe<&ChallengeTrailsController::OnSyncCurrent>(this);
  EventManager::Unsubscribe<&ChallengeTrailsController::OnSyncReward>(this);
  EventManager::Unsubscribe<&ChallengeTrailsController::OnSyncGrant>(this);
}

void ChallengeTrailsController::Start() {
  // Taken once, here. currentEventDesc_ and the descriptions handed out in answers point into
  // config_, so replacing it later would leave them dangling.
  config_ = GameConfigController::Current().GetConfig().challegeTrails;
  configRead_ = true;
  BuildCondition();
  // The new-run reset comes first, so that granting sees the results of the runs as they
  // stand; a timed trail whose tier was just granted is then no longer current.
  ValidateState();
  // Start is the one place that grants without being asked, which pays out tiers reached but not
  // collected earlier. The state is worked out again only if something was granted.
  if (ValidateRewards()) ValidateState();
}

void ChallengeTrailsController::OnDestroy() { Dispose(); }

void ChallengeTrailsController::Dispose() {
  if (conditionOrNull_) conditionOrNull_->Dispose();
  conditionOrNull_.reset();
  eventTimerOrNull_.reset();
}

// Builds the unlock condition and finds the level to name as the requirement. A missing expression
// defaults to "A" and missing conditions to an empty list. An exception while reading is
// remembered in fault, so a malformed rule ends as ConditionNever, not as no rule.
void ChallengeTrailsController::BuildCondition() {
  const platform::Json& unlock = config_.unlockDesc;
  levelIndexToUnlock_ = 0;
  if (!unlock.is_object()) return;  // no rule: unlocked
  std::string expression = "A";
  std::vector<ConditionDesc> conditions;
  std::string fault;
  try {
    if (const auto it = unlock.find("expression"); it != unlock.end() && !it->is_null()) {
      if (!it->is_string()) throw std::runtime_error("expression: expected a text");
      expression = it->get<std::string>();
    }
    if (const auto it = unlock.find("conditions"); it != unlock.end() && !it->is_null()) {
      conditions = ReadConditionDescs(*it);
    }
  } catch (const std::exception& e) {
    fault = e.what();
  }
  for (const ConditionDesc& c : conditions) {
    // The first level condition in the list supplies the index reported to views, whatever the
    // expression does with it. Without one the index stays 0.
    if (c.type == ConditionType::LevelCompleted) {
      levelIndexToUnlock_ = c.levelId.index;
      break;
    }
  }
  if (!fault.empty()) {
    LogTemplate::ErrorFormat("Challenge trails unlock rule is invalid: {0}", fault);
    conditionOrNull_ = std::make_unique<ConditionNever>();
    return;
  }
  // When the condition reports a change, ValidateState runs and its closing broadcast tells
  // listeners to ask for the state again.
  ExpressionBuild built =
      ConditionBuilder::Build(expression, conditions, [this](bool) { ValidateState(); });
  switch (built.status) {
    // An empty rule leaves conditionOrNull_ null, which IsUnlocked reads as unlocked.
    case ExpressionBuild::Status::Empty: break;
    case ExpressionBuild::Status::Built: conditionOrNull_ = std::move(built.root); break;
    // A broken rule keeps the trails locked rather than open to everyone.
    case ExpressionBuild::Status::Invalid:
      conditionOrNull_ = std::make_unique<ConditionNever>();
      break;
  }
}

bool ChallengeTrailsController::IsUnlocked() const {
  return !conditionOrNull_ || conditionOrNull_->Completed();
}

// The server clock is in milliseconds and event times are in seconds. The division drops the
// fraction: 200900 ms is second 200.
int64_t ChallengeTrailsController::Now() {
  SyncCurrentTime r;
  r.timerType = TimerType::ServerLogic;
  return EventManager::SyncBroadcast(r).time / 1000;
}

// The pointers lead into config_, not to copies, so they may be kept after the vector is gone.
std::vector<const ChallengeTrailsEventDesc*> ChallengeTrailsController::EnabledEvents() const {
  std::vector<const ChallengeTrailsEventDesc*> out;
  for (const ChallengeTrailsEventDesc& e : config_.events) {
    if (!e.disabled) out.push_back(&e);
  }
  return out;
}

// The case alone does not identify a run, since a case can run again with another start time.
// Disabled events are not found, so requests about them go unanswered.
const ChallengeTrailsEventDesc* ChallengeTrailsController::FindEventDescById(
    CaseId id, int64_t startTime) const {
  for (const ChallengeTrailsEventDesc* e : EnabledEvents()) {
    if (e->id == id && e->startTimeInSeconds == startTime) return e;
  }
  return nullptr;
}

const ChallengeTrailsEventViewDesc* ChallengeTrailsController::FindViewDesc(CaseId id) {
  for (const ChallengeTrailsEventViewDesc& v : desc.viewDescs) {
    if (v.id == id) return &v;
  }
  // Views ask on every frame: one line per case says it all.
  if (missingViewLogged_.insert(id).second) {
    LogTemplate::ErrorFormat("View desc not found for challenge trails event {0}", id);
  }
  return nullptr;
}

bool ChallengeTrailsController::IsActiveEvent(int64_t now,
                                              const ChallengeTrailsEventDesc& event) const {
  // A timed trail ends with its first granted tier, even when its time window is still open.
  if (event.isTimedChallengeTrail) {
    const ChallengeTrailsEventStats* run = FindRun(event.id, event.startTimeInSeconds);
    if (run && run->startTime == event.startTimeInSeconds && run->rewardGrantedIndex > 0) {
      return false;
    }
  }
  // Both ends are included: an event from 100 to 200 is active at 100 and at 200, and over at 201.
  return event.startTimeInSeconds <= now && now <= event.endTimeInSeconds;
}

// Keeps the nearest future start. At time 100, an event starting at 500 is taken first and then
// gives way to one starting at 300; with equal starts the earlier in the list stays.
bool ChallengeTrailsController::IsUpcomingEvent(int64_t now, const ChallengeTrailsEventDesc& event,
                                                const ChallengeTrailsEventDesc* currentOrNull) {
  return event.startTimeInSeconds > now &&
         (!currentOrNull || event.startTimeInSeconds < currentOrNull->startTimeInSeconds);
}

// Works everything out afresh, so it can be called at any time after the configuration is read.
// Callers rely on it to replace the current event, create a missing run record, reset the timer
// and announce the result.
void ChallengeTrailsController::ValidateState() {
  if (!configRead_) return;
  const int64_t now = Now();
  currentState_ = State::Wait;
  currentEventDesc_ = nullptr;
  const auto events = EnabledEvents();
  if (events.empty()) {
    eventTimerOrNull_.reset();
    return;
  }
  for (const ChallengeTrailsEventDesc* e : events) {
    // The first active event in the list wins and ends the search, even over an upcoming one
    // already chosen.
    if (IsActiveEvent(now, *e)) {
      currentEventDesc_ = e;
      currentState_ = State::Active;
      break;
    }
    if (IsUpcomingEvent(now, *e, currentEventDesc_)) {
      currentEventDesc_ = e;
      currentState_ = State::Scheduled;
    }
  }
  eventTimerOrNull_.reset();
  if (const ChallengeTrailsEventDesc* e = currentEventDesc_) {
    ChallengeTrailsEventStats* run = FindRun(e->id, e->startTimeInSeconds);
    // Upcoming events get a record too, before they start. The new record carries the full play
    // time of a timed trail.
    if (!run || run->startTime != e->startTimeInSeconds) {
      ChallengeTrailsEventStats fresh;
      fresh.id = e->id;
      fresh.startTime = e->startTimeInSeconds;
      fresh.gameplayTimeLeft = e->timeChallengeTrailTime;
      EventManager::Broadcast(EvUpdateChallengeTrailsStats{fresh, true});
    }
    // To the start of an upcoming event, or to the second after an active one's last.
    SyncCurrentTime clock;
    clock.timerType = TimerType::ServerLogic;
    // Read again in milliseconds, because now has been cut to whole seconds and would make the
    // delay up to a second too long.
    const int64_t nowMs = EventManager::SyncBroadcast(clock).time;
    // The end second still counts as active, so the timer aims one second later: an end at 200
    // gives 201000 ms, when IsActiveEvent first says no. A target already passed gives a delay of
    // 0.
    const int64_t targetMs = currentState_ == State::Scheduled
                                 ? e->startTimeInSeconds * 1000
                                 : (e->endTimeInSeconds + 1) * 1000;
    eventTimerOrNull_ = std::make_unique<Timer>(
        TimerType::ServerLogic, targetMs > nowMs ? targetMs - nowMs : 0, [this] {
          // The clock keeps the record alive while it walks it, so replacing it here is safe.
          RetireScope scope;
          ValidateState();
        });
  }
  const int64_t left = eventTimerOrNull_ ? eventTimerOrNull_->EstimatedTime() : 0;
  LogUtils::LogInfoFormat("ChallengeTrailsController Validate state: {0}, currentTime {1} time left {2} ",
                          kStateNames[static_cast<int>(currentState_)], now, left);
  EventManager::Broadcast(EvChallengeTrailsStateChanged{});
}

// Pays the reached tiers of started runs, including those whose event has ended. Returns whether
// anything was granted, so that Start knows to validate again.
bool ChallengeTrailsController::ValidateRewards() {
  const int64_t now = Now();
  bool any = false;
  for (const ChallengeTrailsEventDesc* e : EnabledEvents()) {
    if (e->startTimeInSeconds >= now) continue;
    int64_t latest = 0;
    ChallengeTrailsEventStats* run = FindRun(e->id, e->startTimeInSeconds, &latest);
    // Never entered, or the case's results now belong to a later run of it.
    if (!run || run->startTime != e->startTimeInSeconds || latest != e->startTimeInSeconds) continue;
    // No window is waiting to release the counters here, so their display is not held back.
    if (!GrantReachedTiers(*e, *run, false).empty()) any = true;
  }
  return any;
}

// Grants the tiers from the stored index on that the progress covers, and sends the updated record
// once after the loop. With tiers at 10, 20 and 30 stars, 25 stars and index 0, the first two are
// granted and the index becomes 2.
std::vector<ItemUnit> ChallengeTrailsController::GrantReachedTiers(
    const ChallengeTrailsEventDesc& event, ChallengeTrailsEventStats& stats, bool holdDisplay) {
  std::vector<ItemUnit> granted;
  const int32_t stars = ChallengeTrailProgress(event);
  ChallengeTrailsEventStats next = stats;
  // A negative index cast to size_t would become a huge number and skip the loop.
  if (next.rewardGrantedIndex < 0) next.rewardGrantedIndex = 0;
  for (size_t i = static_cast<size_t>(next.rewardGrantedIndex); i < event.rewards.size(); ++i) {
    if (event.TierStars(i) > stars) continue;
    // The index is a count of granted tiers. It also names the next tier to grant only while the
    // tiers are listed in rising order of stars.
    next.rewardGrantedIndex += 1;
    const auto& items = event.rewards[i].rewards;
    // The transaction id is made from the case, the start time and the tier, so each tier of each
    // run has its own.
    const auto got = RewardUtils::GrantRewards(
        items, ConsumableType::Coins, PlayerDataUpdateReason::LevelComplete,
        PlayerDataUpdateLocation::ChallengeTrails, static_cast<int32_t>(items.size()), !holdDisplay,
        TransactionIds::TrailTier(event.id, event.startTimeInSeconds, i));
    granted.insert(granted.end(), got.begin(), got.end());
  }
  EventManager::Broadcast(EvUpdateChallengeTrailsStats{next, false});
  return granted;
}

void ChallengeTrailsController::OnSyncState(SyncChallengeTrailState& r) {
  r.isUnlocked = IsUnlocked();
  r.levelIndexToUnlock = levelIndexToUnlock_;
  // The current event may be active or only upcoming. Its description is filled in either case, so
  // callers must look at hasActiveEvent to tell them apart.
  if (const ChallengeTrailsEventDesc* e = currentEventDesc_) {
    SyncChallengeTrailsStats stats;
    stats.id = e->id;
    stats.startTime = e->startTimeInSeconds;
    EventManager::SyncBroadcast(stats);
    // A run counts as new only once the trails are unlocked, so a locked player gets no notice of
    // it.
    r.isNew = stats.stats && !stats.stats->wasRead && r.isUnlocked;
    r.desc = e;
    r.viewDesc = FindViewDesc(e->id);
  }
  if (eventTimerOrNull_) {
    r.hasActiveEvent = currentState_ == State::Active;
    r.hasNextEvent = currentState_ == State::Scheduled;
    r.timeLeftInMS = eventTimerOrNull_->EstimatedTime();
  }
}

void ChallengeTrailsController::OnSyncCurrent(SyncGetCurrentChallengeTrailsEventDesc& r) {
  if (!currentEventDesc_) return;
  r.desc = currentEventDesc_;
  r.viewDesc = FindViewDesc(currentEventDesc_->id);
}

void ChallengeTrailsController::OnSyncReward(SyncCTRewardForGranting& r) {
  const ChallengeTrailsEventDesc* event = FindEventDescById(r.id, r.startTime);
  if (!event) return;
  const int32_t stars = ChallengeTrailProgress(*event);
  const ChallengeTrailsEventStats* run = FindRun(event->id, r.startTime);
  const int32_t from = run && run->rewardGrantedIndex > 0 ? run->rewardGrantedIndex : 0;
  for (size_t i = static_cast<size_t>(from); i < event->rewards.size(); ++i) {
    // The loop does not stop at the first match, so the last reached tier stays in the answer:
    // with 10, 20 and 30 stars needed and 25 earned, rewardIndex is 1.
    if (event->TierStars(i) <= stars) {
      r.hasReward = true;
      r.rewardIndex = static_cast<int32_t>(i);
      r.reward = &event->rewards[i];
    }
  }
}

void ChallengeTrailsController::OnSyncGrant(SyncGrantChallengeTrailsRewards& r) {
  RetireScope scope;
  const ChallengeTrailsEventDesc* event = FindEventDescById(r.id, r.startTime);
  if (!event) return;
  SyncChallengeTrailsStats stats;
  stats.id = r.id;
  stats.startTime = r.startTime;
  EventManager::SyncBroadcast(stats);
  if (!stats.stats) return;
  // An unknown event or a missing record returns before this, leaving granted empty.
  r.granted = GrantReachedTiers(*event, *stats.stats, r.holdDisplay);
  r.rewardGrantedIndex = stats.stats->rewardGrantedIndex;
  // A finished timed trail stops being current.
  if (event->isTimedChallengeTrail && !r.granted.empty()) ValidateState();
}

// Opens the intro for an active run that has not shown it, then completes. The shown flag is not
// set here but by the dialog's own Start, so a dialog that never starts can be offered again.
void CmdShowChallengeTrailsIntroDialog::Execute(Executor& executor) {
  outerOrNull_ = &executor;
  SyncChallengeTrailState s;
  EventManager::SyncBroadcast(s);
  if (s.isUnlocked && s.hasActiveEvent && s.desc && s.viewDesc) {
    SyncChallengeTrailsStats stats;
    stats.id = s.desc->id;
    stats.startTime = s.desc->startTimeInSeconds;
    EventManager::SyncBroadcast(stats);
    if (stats.stats && !stats.stats->introDialogWasShown &&
        s.viewDesc->startupDialog != WindowID::None) {
      executor_.AddCommand(CmdWindow::Show(s.viewDesc->startupDialog,
                                           ChaillengeTrailsPromoDialogContext{s.desc}, true));
    }
  }
  // Queued after the window command, and queued even when there is no window, so this command
  // always has a way to finish. The outer executor must be told, because the completion happens in
  // the inner one.
  executor_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] {
    completed_ = true;
    if (outerOrNull_) outerOrNull_->ValidateCompletion();
  }));
}

void ChallengeTrailsPromoDialog::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("updateEventName", updateEventName);
}

void ChallengeTrailsPromoDialog::Start() {
  Window::Start();
  if (!desc_) {
    LogTemplate::ErrorFormat("No active event found for challenge trails event {0}", id);
    return;
  }
  // The event's own name, from its view description; the template's default otherwise.
  SyncGetCurrentChallengeTrailsEventDesc current;
  EventManager::SyncBroadcast(current);
  // Both pointers lead into the controller's configuration, so equality means the same event. If
  // another event has become current since the dialog was requested, its name is not used.
  if (current.desc == desc_ && current.viewDesc && !current.viewDesc->eventNameTitle.empty()) {
    updateEventName.Invoke(current.viewDesc->eventNameTitle);
  }
  SyncChallengeTrailsStats stats;
  stats.id = desc_->id;
  stats.startTime = desc_->startTimeInSeconds;
  EventManager::SyncBroadcast(stats);
  if (!stats.stats) return;
  // The whole record is sent back, so the flag is changed on a copy that keeps the other values.
  ChallengeTrailsEventStats shown = *stats.stats;
  shown.introDialogWasShown = true;
  EventManager::Broadcast(EvUpdateChallengeTrailsStats{shown, false});
}

// The dialog is registered both as a window and with its context type; the command above passes
// that same type when it opens the window.
void RegisterChallengeTrailsComponents() {
  platform::ComponentRegistry::Instance().Register<ChallengeTrailsController>(
      "ChallengeTrailsController");
  RegisterWindow<ChallengeTrailsPromoDialog>("ChallengeTrailsPromoDialog");
  WindowContexts::Register<ChallengeTrailsPromoDialog, ChaillengeTrailsPromoDialogContext>(
      "ChallengeTrailsPromoDialog", "ChaillengeTrailsPromoDialogContext");
}

}  // namespace tc
