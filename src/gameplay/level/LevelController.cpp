/*
 * Each level flow here is a queue of commands on one executor: set-up on EvSetupLevel, completion
 * once an outcome is accepted, and tear-down on EvDeactivateLevel. The handlers guard these flows
 * with shared flags, so that a level ends with one outcome even when time, moves and the goal run
 * out together. Between the flows a timer counts the level down. Its elapsed time reaches
 * elapsedTimeInMS_ only when the timer is disposed, so steps that use the final time must come
 * after that. Conditions and actions in a queue read the members when they run, not when they are
 * queued.
 */
#include "gameplay/level/LevelController.h"

#include <algorithm>
#include <memory>

#include "runtime/Choreography.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/CollectPuzzleViews.h"
#include "gameplay/level/FreeItemController.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelFlow.h"
#include "gameplay/level/LevelMath.h"
#include "gameplay/level/MechanicControllerBase.h"
#include "gameplay/level/PuzzleControllerBase.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"
#include "runtime/AudioEvents.h"
#include "runtime/CmdIF.h"
#include "runtime/CmdParallel.h"
#include "runtime/CmdSequence.h"
#include "runtime/CmdSetupCamera.h"
#include "runtime/CmdToggleMode.h"
#include "runtime/CmdWaitEvent.h"
#include "runtime/CmdWaitLockMode.h"
#include "runtime/CommandReaper.h"
#include "runtime/ConditionFunc.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "runtime/MusicTheme.h"
#include "runtime/TimerInfo.h"
#include "ui/CmdWindow.h"
#include "ui/ErrorCode.h"
#include "ui/UIGroup.h"

namespace tc {

using flow::Action;
using flow::Milestone;
using flow::Pause;

namespace {
constexpr int64_t kTimedTrailPlaceholderMs = 2000;
}  // namespace

// The strings are the keys under which scene data holds these values, so renaming a member must
// leave its string as it is.
void LevelControllerSettings::Serialize(platform::Archive& a) {
  a.Field("goalDelay", goalDelay)
      .Field("gameHUDDelay", gameHUDDelay)
      .Field("timeBonusDelay", timeBonusDelay)
      .Field("tileBonusEffectDelayOnStart", tileBonusEffectDelayOnStart)
      .Field("tileBonusEffectDelayOnComplete", tileBonusEffectDelayOnComplete)
      .Field("clueItemMoveParameters", clueItemMoveParameters)
      .Field("highlightNotificationDelay", highlightNotificationDelay)
      .Field("timeBoostNotificationDelay", timeBoostNotificationDelay)
      .Field("comboBoostNotificationDelay", comboBoostNotificationDelay);
}

// Null means that nobody could put the question to the player. The out-of-time and out-of-moves
// handlers rely on this and end the level themselves instead of waiting for an answer.
Window* LevelController::ShowNotification(WindowID id) {
  if (!IsModeOn(Mode::GavelActive)) EventManager::Broadcast(EvCloseAllWindows{});
  if (ShowWindow.empty()) return nullptr;
  SyncOpenWindow request;
  request.id = id;
  ShowWindow.Invoke(request);
  return request.window;
}

LevelController::LevelController() = default;
LevelController::~LevelController() = default;

// The weak reference is checked on each call, so a settings component that is absent or already
// destroyed gives way to the defaults built into this controller.
const LevelControllerSettings& LevelController::Settings() const {
  const LevelControllerSettings* s = settings_.Get();
  return s ? *s : defaultSettings_;
}

void LevelController::Awake() { settings_ = GetComponent<LevelControllerSettings>(); }

// This list and the one in OnDisable must stay the same. Enabling again does not bring back a
// timer that OnDisable disposed; only set-up or a refill starts one.
void LevelController::OnEnable() {
  EventManager::Subscribe<&LevelController::OnStartLevelCompletion>(this);
  EventManager::Subscribe<&LevelController::OnRefillTimer>(this);
  EventManager::Subscribe<&LevelController::OnSetupLevel>(this);
  EventManager::Subscribe<&LevelController::OnDeactivateLevel>(this);
  EventManager::Subscribe<&LevelController::OnOutOfMoves>(this);
  EventManager::Subscribe<&LevelController::OnSyncLevelTime>(this);
  EventManager::Subscribe<&LevelController::OnSyncCurrentActiveLevel>(this);
  EventManager::Subscribe<&LevelController::OnSyncLevelState>(this);
  EventManager::Subscribe<&LevelController::OnSyncNeedOpenWindowOnBackButton>(this);
  EventManager::Subscribe<&LevelController::OnSyncScoreForTile>(this);
  EventManager::Subscribe<&LevelController::OnLastMatchAnimationStarted>(this);
  EventManager::Subscribe<&LevelController::OnFieldActivationFailed>(this);
}

void LevelController::OnDisable() {
  EventManager::Unsubscribe<&LevelController::OnStartLevelCompletion>(this);
  EventManager::Unsubscribe<&LevelController::OnRefillTimer>(this);
  EventManager::Unsubscribe<&LevelController::OnSetupLevel>(this);
  EventManager::Unsubscribe<&LevelController::OnDeactivateLevel>(this);
  EventManager::Unsubscribe<&LevelController::OnOutOfMoves>(this);
  EventManager::Unsubscribe<&LevelController::OnSyncLevelTime>(this);
  EventManager::Unsubscribe<&LevelController::OnSyncCurrentActiveLevel>(this);
  EventManager::Unsubscribe<&LevelController::OnSyncLevelState>(this);
  EventManager::Unsubscribe<&LevelController::OnSyncNeedOpenWindowOnBackButton>(this);
  EventManager::Unsubscribe<&LevelController::OnSyncScoreForTile>(this);
  EventManager::Unsubscribe<&LevelController::OnLastMatchAnimationStarted>(this);
  EventManager::Unsubscribe<&LevelController::OnFieldActivationFailed>(this);
  DisposeTimer();
}

void LevelController::OnDestroy() {
  RetireScope scope;
  // The executor goes first, so that no queued step is left to work on content that is being taken
  // apart.
  executor_.Dispose();
  DisposeContent();
}

void LevelController::SetLevelActive(bool active) {
  // The flag changes before the broadcast, so a listener that asks back through SyncLevelState
  // gets the new state.
  levelActive_ = active;
  EventManager::Broadcast(EvLevelStateChanged{active});
}

// --- Set-up ---

void LevelController::OnSetupLevel(const EvSetupLevel& ev) {
  RetireScope scope;
  id_ = ev.id;
  SyncLevelObject request;
  request.id = ev.id;
  const LevelTemplate* levelTemplate = EventManager::SyncBroadcast(request).level;
  // The template may be null. Set-up still goes on, with no tiles to collect and no timer, and the
  // later steps check for a missing level themselves.
  levelTemplateOrNull_ = levelTemplate;

  // The controller outlives a level, so whatever the last one left behind is cleared before the
  // first step can run.
  levelCompletionScheduled_ = false;
  lastMatchInProgress_ = false;
  levelFailed_ = false;
  levelFailReason_ = LevelFailReason::None;
  elapsedTimeInMS_ = 0;
  tilesLeft_ = 0;
  attemptsCount_ = ev.attemptsCount;
  winsCount_ = ev.winsCount;
  tilesToCollect_ = levelTemplate ? levelTemplate->LayoutCount() : 0;
  hasTimer_ = levelTemplate && levelTemplate->HasTimer();
  // Taken once, so that all the steps queued below agree on whether the show is skipped.
  const bool skip = SkipChoreographies();
  const bool hasTimer = hasTimer_;
  settingUp_ = true;
  setupAborted_ = false;
  // Steps run as they are queued while the executor is idle: a deal that fails ends the
  // set-up inside one of them, and nothing after it may still be queued.
  const auto add = [this](CommandPtr command) {
    if (!setupAborted_) executor_.AddCommand(std::move(command));
  };

  add(Milestone(ToString(id_) + "_level_activation_started"));
  add(CmdEvent::Broadcast(EvGameModeStatusChanged{true}));
  add(std::make_unique<CmdSetupCamera>(platform::Vector3{0.f, 0.f, -10.f}, 9.f, true));
  // The objective panel goes into the HUD beside the level object.
  auto instantiate = std::make_unique<CmdParallel>();
  instantiate->AddCommand(Action([this, levelTemplate] { InstantiateLevel(levelTemplate); }));
  // The call is made while queueing: it decides now whether there is a panel and whether to wait
  // for it, and the command it returns creates the panel later. Null means no panel, and then
  // nothing is added.
  if (CommandPtr view = InstantiateFeatureView(levelTemplate)) instantiate->AddCommand(std::move(view));
  add(std::move(instantiate));
  // Comes after the instantiation because the mechanic is added as a component to the level's own
  // object.
  add(Action([this] { CreateMechanicController(); }));
  if (!skip) {
    if (!levelTemplate || !levelTemplate->Data().hideBackground) {
      add(CmdToggleUI::ShowUI(UIGroup::GameFieldBackground));
    }
  }
  // Shown when skipping too: a time-bonus tile's seconds go to the timer that is shown.
  add(CmdEvent::Broadcast(EvToggleGameTimerView{hasTimer}));
  if (hasTimer) {
    // The limit is read inside the step because InstantiateLevel sets it in an earlier one. The
    // view shows the full time here, well before the timer itself starts.
    add(Action([this] {
      EventManager::Broadcast(
          EvLevelTimeChanged{timeToCompleteInMS_, timeToCompleteInMS_, false});
    }));
  }

  // The field deals its tiles while the story before the level plays.
  auto activate = std::make_unique<CmdParallel>();
  activate->Add<CmdWaitEvent<EvActivateLevel>>();
  // ignoreSpecial is copied into the step, since the event may be gone by the time the step runs.
  // The other values are members and are read at that moment.
  activate->AddCommand(Action([this, ignoreSpecial = ev.ignoreSpecial] {
    EventManager::Broadcast(
        EvActivateField{LevelOrNull(), attemptsCount_, ignoreSpecial,
                        GameConfigController::Current().GetConfig().enableAdaptiveDifficulty});
  }));
  add(std::move(activate));

  auto show = std::make_unique<CmdParallel>();
  // The wait stands before the broadcast in the group. The answer may come during the broadcast
  // itself, and a wait that began afterwards would miss it and hold up the set-up for good.
  show->Add<CmdWaitEvent<EvFieldActivated>>();
  show->AddCommand(CmdEvent::Broadcast(EvShowTiles{}));
  if (!skip) {
    // The goal and HUD sequences start together, so their pauses count from the same moment. With
    // the defaults of 250 and 500 ms the HUD begins to appear 250 ms after the goal notice is
    // asked for, not 500 ms after it.
    auto goal = std::make_unique<CmdSequence>();
    goal->AddCommand(Pause(Settings().goalDelay));
    goal->AddCommand(CmdWindow::Show<GoalNotificationInfo>(WindowID::GoalNotification,
                                                           GoalNotificationInfo{id_, true}, true));
    show->AddCommand(std::move(goal));
    auto hud = std::make_unique<CmdSequence>();
    hud->AddCommand(Pause(Settings().gameHUDDelay));
    auto groups = std::make_unique<CmdParallel>();
    groups->AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::GameHUDBottom));
    groups->AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::GameHUDTop));
    hud->AddCommand(std::move(groups));
    show->AddCommand(std::move(hud));
  }
  add(std::move(show));

  if (!skip) {
    const MusicTheme theme = levelTemplate ? static_cast<MusicTheme>(levelTemplate->Data().musicTheme)
                                           : MusicTheme::LevelPlayfulMystery;
    add(CmdEvent::Broadcast(EvSwitchMusicTheme{theme, false}));
  }
  add(Action([this] {
    // Cleared before the level becomes active: from here on a report of a failed deal is ignored,
    // and a request to complete the level is accepted.
    settingUp_ = false;
    SetLevelActive(true);
  }));
  // Switched off before the level timer is made and on again after the boosters, so that their
  // notices and pauses do not use up playing time.
  add(CmdEvent::Broadcast(EvToggleGameTimer{false, true}));
  if (hasTimer) add(Action([this] { InitTimer(); }));
  // The boosters chosen before the level, each after its notice has shown for a while.
  const struct {
    bool chosen;
    WindowID notice;
    int64_t delay;
    ConsumableType type;
  } boosters[] = {
      {ev.useHighlight, WindowID::HighlightNotification, Settings().highlightNotificationDelay,
       Consumables::Highlight},
      {ev.useTimeBoost, WindowID::TimeBoostNotification, Settings().timeBoostNotificationDelay,
       Consumables::TimeBoost},
      {ev.useComboBoost, WindowID::ComboBoostNotification, Settings().comboBoostNotificationDelay,
       Consumables::ComboBoost},
  };
  for (const auto& booster : boosters) {
    if (!booster.chosen) continue;
    // Skipping, the notice and its pause go too.
    if (!skip) {
      add(CmdWindow::Show(booster.notice, false));
      add(Pause(booster.delay));
    }
    EvUsePowerUp use;
    use.type = booster.type;
    // The booster goes out as an ordinary power-up event, so this controller needs no knowledge of
    // what each one does.
    use.reason = PowerUpReason::None;
    use.shopType = ShopType::InLevel;
    add(CmdEvent::Broadcast(use));
  }
  add(CmdEvent::Broadcast(EvToggleGameTimer{true, true}));
  add(Milestone(ToString(id_) + "_level_activation_completed"));
  add(Action([this] {
    // Read when the step runs, so a refill that has already raised the limit is counted. The event
    // carries whole seconds: 90500 ms is sent as 90.
    EventManager::Broadcast(EvLevelStarted{id_, tilesToCollect_, timeToCompleteInMS_ / 1000});
  }));
  // Kept last, so that the player can touch nothing until the start of the level has been
  // announced.
  add(CmdToggleMode::UnlockInput());
}

// Without a template levelOrNull_ is not set and the limit is zero. The steps that follow find no
// level and leave their work out.
void LevelController::InstantiateLevel(const LevelTemplate* levelTemplate) {
  if (!levelTemplate) {
    LogUtils::LogErrorFormat("LevelController: no level to set up for {0}", id_);
    timeToCompleteInMS_ = 0;
    return;
  }
  Level* level = levelTemplate->Instantiate(&GetTransform());
  levelOrNull_ = level;
  level->HasTimer();
  // A timed trail level takes its time from the trail's run; without a run it has two
  // seconds. Seconds times a thousand in 64 bits: a large authored limit cannot wrap.
  timeToCompleteInMS_ = level->isTimedChallengeTrailLevel
                            ? TimedTrailLimitMs()
                            : SecondsToMs(level->timeToCompleteInSeconds);
}

// Asks for the current trail first, then for the run stored under that trail's id and start time.
// The run keeps its time in seconds, so 45 left becomes a limit of 45000 ms.
int64_t LevelController::TimedTrailLimitMs() {
  SyncChallengeTrailState trail;
  EventManager::SyncBroadcast(trail);
  if (!trail.desc) return kTimedTrailPlaceholderMs;
  SyncChallengeTrailsStats run;
  run.id = trail.desc->id;
  run.startTime = trail.desc->startTimeInSeconds;
  EventManager::SyncBroadcast(run);
  return run.stats ? SecondsToMs(run.stats->gameplayTimeLeft) : kTimedTrailPlaceholderMs;
}

void LevelController::RestartTimedTrailRun() {
  Level* level = LevelOrNull();
  if (!level || !level->isTimedChallengeTrailLevel) return;
  SyncChallengeTrailState trail;
  EventManager::SyncBroadcast(trail);
  if (!trail.desc || !trail.desc->isTimedChallengeTrail) return;
  SyncChallengeTrailsStats run;
  run.id = trail.desc->id;
  run.startTime = trail.desc->startTimeInSeconds;
  if (!EventManager::SyncBroadcast(run).stats) return;
  // Works on a copy of the whole record, so that the fields not reset here go back with their
  // present values.
  ChallengeTrailsEventStats restarted = *run.stats;
  restarted.rewardGrantedIndex = 0;
  restarted.introDialogWasShown = false;
  restarted.wasRead = false;
  // A run restarted near the event's end gets only the time the event has left.
  const int64_t eventLeft = static_cast<int64_t>(static_cast<float>(trail.timeLeftInMS) / 1000.f);
  // With 600 seconds for a run and 125500 ms left of the event, the event's 125 whole seconds are
  // the smaller and become the new time. With 900000 ms left, the run gets its full 600.
  restarted.gameplayTimeLeft = static_cast<int32_t>(
      std::min<int64_t>(eventLeft, trail.desc->timeChallengeTrailTime));
  EventManager::Broadcast(EvUpdateChallengeTrailsStats{restarted, true});
}

CommandPtr LevelController::InstantiateFeatureView(const LevelTemplate* levelTemplate) {
  // Forgets the last level's count even when this level has no panel; otherwise
  // LastObjectiveProgress could report it until a new mechanic exists.
  objectiveProgress_ = {};
  if (!levelTemplate || levelTemplate->Data().levelFeatureView.empty()) return nullptr;
  const platform::TemplateRef view(levelTemplate->Data().levelFeatureView);
  const auto prepared = view.Get();
  if (!prepared) return nullptr;
  // The loaded template is captured by value because the step runs after this call has returned.
  // The zone is looked up again inside the step, since the one found while queueing may have
  // changed by then.
  const auto instantiate = [this, prepared] {
    SyncFeatureZoneTransform zone;
    EventManager::SyncBroadcast(zone);
    if (!zone.transformOrNull) {
      LogTemplate::Warning("Feature zone not found");
      return;
    }
    featureUIOrNull_ = platform::Instantiate(prepared, zone.transformOrNull);
  };
  // Asked for here only to choose the command. Without a zone the step creates no panel, so
  // waiting for EvFeatureUIInstantiated would never end and the set-up would stand still.
  SyncFeatureZoneTransform zone;
  // A panel answers for its content only from its first frame on.
  if (!EventManager::SyncBroadcast(zone).transformOrNull || !HoldsCollectPanel(*prepared)) {
    return Action(instantiate);
  }
  auto wait = std::make_unique<CmdParallel>();
  wait->Add<CmdWaitEvent<EvFeatureUIInstantiated>>();
  wait->AddCommand(Action(instantiate));
  return wait;
}

ObjectiveProgress LevelController::LastObjectiveProgress() const {
  // While the mechanic lives it gives the current count. Afterwards the copy made by
  // DisposeMechanicController answers, which is how the count survives the end of the level.
  if (const MechanicControllerBase* mechanic = mechanicControllerOrNull_.Get()) return mechanic->Progress();
  return objectiveProgress_;
}

void LevelController::CreateMechanicController() {
  Level* level = LevelOrNull();
  if (!level) return;
  platform::GameObject& object = level->GetGameObject();
  switch (level->type) {
    case LevelType::Classic: {
      auto* classic = object.AddComponent<ClassicMechanicController>();
      classic->Init();
      mechanicControllerOrNull_ = classic;
      return;
    }
    case LevelType::RevealItem: {
      auto* reveal = object.AddComponent<RevealItemController>();
      reveal->Init();
      mechanicControllerOrNull_ = reveal;
      return;
    }
    // The three collecting types share one controller. The flag passed to Init is true for letters
    // alone, so puzzles and numbers are set up alike.
    case LevelType::CollectPuzzle:
    case LevelType::CollectLetters:
    case LevelType::CollectNumbers: {
      auto* collect = object.AddComponent<CollectPuzzleController>();
      collect->Init(level->type == LevelType::CollectLetters);
      mechanicControllerOrNull_ = collect;
      return;
    }
    case LevelType::FreeItem: {
      auto* freeItem = object.AddComponent<FreeItemController>();
      freeItem->Init(Settings().clueItemMoveParameters);
      mechanicControllerOrNull_ = freeItem;
      return;
    }
    // An unknown type is logged and then played as a classic level, so that the level still has a
    // mechanic.
    default:
      LogUtils::LogError("Unexpected level type");
      break;
  }
  auto* classic = object.AddComponent<ClassicMechanicController>();
  classic->Init();
  mechanicControllerOrNull_ = classic;
}

// --- Timer ---

int64_t LevelController::TimeLeft() const {
  return timerOrNull_ ? timerOrNull_->EstimatedTime() : timeToCompleteInMS_ - elapsedTimeInMS_;
}

void LevelController::StartTimer(bool timeIncreased) {
  LogTemplate::Debug("TEST: StartTimer!");
  // Disposing the old timer first stores its elapsed time, and the new one goes on from there.
  // With a limit of 120000 and 30000 elapsed, the new timer has 90000 ms left.
  DisposeTimer();
  timerOrNull_.emplace(
      TimerType::GameLogic, timeToCompleteInMS_, elapsedTimeInMS_,
      [this] {
        RetireScope scope;
        // This disposes the very timer that owns the callback, so nothing captured here may be
        // used after the call returns.
        OnTimeExpired();
      },
      [this](TimerInfo& info) { OnTimerTick(info.EstimatedTime()); });
  EventManager::Broadcast(
      EvLevelTimeChanged{timerOrNull_->EstimatedTime(), timeToCompleteInMS_, timeIncreased});
}

// The music changes when the share of time left, or else the share of tiles left, falls below its
// authored percentage. With 30000 of 120000 ms left the share is 25: a threshold of 30 is met, one
// of 25 is not. The switch is sent again on each tick while the share stays below.
void LevelController::OnTimerTick(int64_t timeLeft) {
  EventManager::Broadcast(EvLevelTimeChanged{timeLeft, timeToCompleteInMS_, false});
  const Level* level = LevelOrNull();
  if (!level) return;
  bool due = false;
  if (timeToCompleteInMS_ > 0 && level->overrideMusicThemeOnTimeLeft) {
    const float percent = static_cast<float>(timeLeft) / static_cast<float>(timeToCompleteInMS_) * 100.f;
    due = percent < level->percentageOfTimeLeftForMusicSwitch;
  }
  // The tiles are asked for only when time alone has not decided it. The check on tilesToCollect_
  // keeps a level without tiles from dividing by zero.
  if (!due && level->overrideMusicThemeOnTilesLeft && tilesToCollect_ > 0) {
    SyncTilesCount tiles;
    EventManager::SyncBroadcast(tiles);
    const float percent =
        static_cast<float>(tiles.tilesCount) / static_cast<float>(tilesToCollect_) * 100.f;
    due = percent < level->percentageOfTilesLeftForMusicSwitch;
  }
  if (due) {
    EventManager::Broadcast(
        EvSwitchMusicTheme{static_cast<MusicTheme>(level->musicThemeAtEndOfLevel), true});
  }
}

// Does nothing without a timer, so it may be called more than once and elapsedTimeInMS_ is kept.
// Both times are read before the reset destroys the timer. The trail's run gets whole seconds,
// never below zero: 45900 ms left is stored as 45.
void LevelController::DisposeTimer() {
  if (!timerOrNull_) return;
  elapsedTimeInMS_ = timerOrNull_->ElapsedTime();
  const int64_t left = std::max<int64_t>(0, timerOrNull_->EstimatedTime());
  timerOrNull_.reset();
  // A timed trail's run keeps what the level left of its time.
  Level* level = LevelOrNull();
  if (!level || !level->isTimedChallengeTrailLevel) return;
  SyncChallengeTrailState trail;
  EventManager::SyncBroadcast(trail);
  if (!trail.desc) return;
  EventManager::Broadcast(EvUpdateChallengeTrailsStatsTime{
      {trail.desc->id, static_cast<int32_t>(left / 1000), trail.desc->startTimeInSeconds}, false});
}

void LevelController::OnRefillTimer(const EvRefillTimer& ev) {
  RetireScope scope;
  Level* level = LevelOrNull();
  if (!level || !hasTimer_) {
    LogTemplate::WarningFormat("Timer not supported {0}", id_);
    return;
  }
  // Must come first: until the timer is disposed, elapsedTimeInMS_ lags behind and the refill
  // would be taken from an old value.
  DisposeTimer();
  // Configured seconds: none below zero, and the product in 64 bits.
  elapsedTimeInMS_ -= SecondsToMs(ev.secondsCount);
  // Either way the time left grows by the refill. With 50000 ms elapsed, 30 seconds bring that to
  // 20000 and leave the limit alone. With 10000 elapsed of 120000, the result is -20000, so the
  // limit rises to 140000 and elapsed becomes 0: 110000 ms left has become 140000.
  if (elapsedTimeInMS_ < 0) {
    timeToCompleteInMS_ += -elapsedTimeInMS_;
    elapsedTimeInMS_ = 0;
  }
  // Once the level is ending no new timer may start, so only the displayed time is brought up to
  // date.
  if (!levelCompletionScheduled_) {
    StartTimer(true);
  } else {
    EventManager::Broadcast(EvLevelTimeChanged{timeToCompleteInMS_ - elapsedTimeInMS_,
                                               timeToCompleteInMS_, false});
  }
}

void LevelController::OnTimeExpired() {
  LogTemplate::Debug("TEST: OnTimeExpired!");
  DisposeTimer();
  LogTemplate::Debug(Format("TEST: Checking conditions: {0} | {1}", levelCompletionScheduled_,
                            lastMatchInProgress_));
  // The level is already ending, or its last match is still playing and will settle it. Running
  // out of time must not turn that into a loss.
  if (levelCompletionScheduled_ || lastMatchInProgress_) return;
  LogTemplate::Debug(Format("TEST: checking GameVariable! {0}", SkipChoreographies()));
  Window* window = ShowNotification(WindowID::OutOfTime);
  // Both notices can call back into this controller. A listener may refill the timer or complete
  // the level, so the state is checked again below before a loss is declared.
  EventManager::Broadcast(EvOutOfTime{});
  OutOfTime.Invoke(EvOutOfTime{});
  EventManager::Broadcast(EvLevelTimeChanged{0, timeToCompleteInMS_, false});
  // Comes after DisposeTimer, which has just written the time left into the run. In the other
  // order that write would replace the restarted run's time.
  RestartTimedTrailRun();
  // Nobody offered more time and there is no window to ask the player: the time is up.
  if (!window && !timerOrNull_ && !levelCompletionScheduled_ && levelActive_) {
    AcceptCompletion(false, LevelFailReason::OutOfTime);
  }
}

// A locked dialog is treated like a window that did not open, so the level is lost at once. If the
// window does open, the level stays active until a later event brings the decision.
void LevelController::OnOutOfMoves(const EvOutOfMoves&) {
  RetireScope scope;
  if (SkipChoreographies()) return;
  SyncFeatureIsLocked locked;
  locked.type = ConsumableType::OutOfMovesDialog;
  Window* window = nullptr;
  if (!EventManager::SyncBroadcast(locked).locked) window = ShowNotification(WindowID::OutOfMoves);
  // Without the window there is nothing to offer: the level is lost.
  if (!window && levelActive_ && !levelCompletionScheduled_) {
    AcceptCompletion(false, LevelFailReason::OutOfMoves);
  }
}

void LevelController::OnFieldActivationFailed(const EvFieldActivationFailed& ev) {
  RetireScope scope;
  // A report that arrives outside set-up, when the level is already running, is ignored.
  if (!settingUp_) return;
  LogUtils::LogErrorFormat("LevelController: no playable deal for {0} ({1}); the level cannot be played",
                           id_, ev.reason);
  settingUp_ = false;
  // The flag and the clearing work together. ClearCommands drops the steps already queued, while
  // the flag stops OnSetupLevel, which may still be running further up the call stack, from adding
  // the rest.
  setupAborted_ = true;
  executor_.ClearCommands();
  // The set-up would have released the input lock the game controller took.
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});
  DisposeMechanicController();
  // Not a lost level: no result is counted, and playing it again would fail the same way.
  // The error window leads back to the main menu.
  EventManager::Broadcast(EvFatalErrorHappened{ErrorCode::LevelCannotBeDealt});
}

void LevelController::OnLastMatchAnimationStarted(const EvLastMatchAnimationStarted&) {
  // Stays set until the next set-up, so from the last match onwards time can no longer fail this
  // level.
  lastMatchInProgress_ = true;
}

// --- Requests ---

void LevelController::OnSyncLevelTime(SyncLevelTime& request) {
  if (!LevelOrNull()) return;
  request.success = true;
  request.timeLeftInMS = timerOrNull_ ? timerOrNull_->EstimatedTime() : timeToCompleteInMS_;
  request.timeToCompleteInMS = timerOrNull_ ? timerOrNull_->Duration() : timeToCompleteInMS_;
}

void LevelController::OnSyncCurrentActiveLevel(SyncCurrentActiveLevel& request) {
  request.success = LevelOrNull() != nullptr;
  // The id is filled in even when no level is loaded, so a caller has to look at success first.
  request.id = id_;
}

void LevelController::OnSyncLevelState(SyncLevelState& request) { request.active = levelActive_; }

void LevelController::OnSyncNeedOpenWindowOnBackButton(SyncNeedOpenWindowOnBackButton& request) {
  // Outside active play the request is left untouched, so Back does not open the pause window
  // during set-up or completion.
  if (levelActive_) request.SetWindowId(WindowID::Pause);
}

void LevelController::OnSyncScoreForTile(SyncScoreForTile& request) {
  request.score = GameConfigController::Current().GetConfig().GetTileScore(request.type,
                                                                           request.tileBonus);
}

// --- Completion ---

void LevelController::OnStartLevelCompletion(const EvStartLevelCompletion& ev) {
  RetireScope scope;
  // The first accepted outcome stands. A second request, or one that comes before play has
  // started, is dropped.
  if (!levelActive_ || levelCompletionScheduled_) return;
  AcceptCompletion(ev.goalReached, ev.levelFailReason);
}

// Callers check that the level is active and not already completing. The outcome is stored before
// CompleteLevel, which reads it at once to choose the steps to queue.
void LevelController::AcceptCompletion(bool goalReached, LevelFailReason reason) {
  levelFailed_ = !goalReached;
  levelFailReason_ = reason;
  DisposeMechanicController();
  levelCompletionScheduled_ = true;
  CompleteLevel();
}

void LevelController::DisposeMechanicController() {
  if (MechanicControllerBase* mechanic = mechanicControllerOrNull_.Get()) {
    // The count is copied before Dispose, while the mechanic can still give it. A second call
    // finds no mechanic and leaves the saved count alone.
    objectiveProgress_ = mechanic->Progress();
    mechanic->Dispose();
    platform::Destroy(mechanic);
  }
  mechanicControllerOrNull_.Reset();
}

void LevelController::CompleteLevel(bool dealt) {
  // Takes effect at once, ahead of the queue, so that further requests to complete the level are
  // refused while the closing steps play.
  SetLevelActive(false);
  SyncTilesCount tiles;
  // An undealt field has every position left.
  tilesLeft_ = dealt ? EventManager::SyncBroadcast(tiles).tilesCount : tilesToCollect_;
  Level* level = LevelOrNull();
  const bool hasTimer = level && level->HasTimer();
  const bool won = !levelFailed_;
  const bool skip = SkipChoreographies();

  if (won) executor_.AddCommand(Milestone(ToString(id_) + "_level_completion_started"));
  executor_.AddCommand(CmdToggleMode::LockInput());
  executor_.AddCommand(CmdEvent::Broadcast(EvSwitchMusicTheme{MusicTheme::None, false}));
  executor_.AddCommand(CmdEvent::Broadcast(EvCloseAllWindows{}));
  // Lets the field finish its running animations before the timer is stopped and the tiles are
  // looked at. If time runs out during this wait, OnTimeExpired sees the scheduled completion and
  // does nothing more.
  executor_.AddCommand(std::make_unique<CmdWaitLockMode>(Mode::FieldChoreographyPlaying, false));
  executor_.AddCommand(CmdEvent::Broadcast(EvToggleGameTimer{false, true}));
  // Fixes elapsedTimeInMS_. The time bonus and the result below are worked out from it, so this
  // step must stay ahead of them.
  executor_.AddCommand(Action([this] { DisposeTimer(); }));
  if (!won) executor_.AddCommand(CmdEvent::Broadcast(EvLevelFailed{}));
  executor_.AddCommand(CmdEvent::Broadcast(EvCompleteLevel{levelFailed_}));
  if (won && !skip) {
    executor_.AddCommand(CmdWindow::Show<GoalNotificationInfo>(
        WindowID::GoalNotification, GoalNotificationInfo{id_, false}, true));
  }
  // Ends the stop made above. The level's own timer has been disposed by now, so the bonuses cost
  // the player no time.
  executor_.AddCommand(CmdEvent::Broadcast(EvToggleGameTimer{true, true}));

  if (won) {
    // The tile bonus: whatever pairs are left are struck by lightning.
    auto tileBonus = std::make_unique<CmdSequence>();
    if (skip) {
      tileBonus->Add<CmdTileBonus>();
    } else {
      auto both = std::make_unique<CmdParallel>();
      both->Add<CmdShowNotice>(WindowID::TileBonusNotification);
      // The notice stays up alongside this sequence. With the default pauses that is 1000 ms
      // before the strikes and 1500 ms after them, so at least 2500 ms in all.
      auto strikes = std::make_unique<CmdSequence>();
      strikes->AddCommand(Pause(Settings().tileBonusEffectDelayOnStart));
      strikes->Add<CmdTileBonus>();
      strikes->AddCommand(Pause(Settings().tileBonusEffectDelayOnComplete));
      both->AddCommand(std::move(strikes));
      tileBonus->AddCommand(std::move(both));
      tileBonus->AddCommand(CmdWindow::Close(WindowID::TileBonusNotification, true));
      tileBonus->Add<CmdWaitLockMode>(Mode::FieldChoreographyPlaying, false);
    }
    // The tiles are counted when the queue reaches this point. On a cleared field the whole bonus,
    // notice included, is left out.
    executor_.AddCommand(std::make_unique<CmdIF>(
        std::make_shared<ConditionFunc>([] {
          SyncTilesCount left;
          return EventManager::SyncBroadcast(left).tilesCount > 0;
        }),
        std::move(tileBonus), nullptr));

    // The time bonus: the time left becomes score.
    const float coef = level ? level->timeBonusCoef : 1.f;
    CommandPtr timeBonus;
    if (skip) {
      timeBonus = Action([this, coef] {
        // With a limit of 120000 ms and 75000 elapsed, 45000 ms are credited directly, without the
        // counting display that the other branch waits for.
        EventManager::Broadcast(EvAddScoreForTimeBonus{timeToCompleteInMS_ - elapsedTimeInMS_,
                                                       timeToCompleteInMS_, coef});
      });
    } else {
      auto sequence = std::make_unique<CmdSequence>();
      auto both = std::make_unique<CmdParallel>();
      both->Add<CmdShowNotice>(WindowID::TimeBonusNotification);
      auto credit = std::make_unique<CmdParallel>();
      // Holds the queue until the counting is reported complete, so that the score is final before
      // the result is collected. It stands before the activation so as not to miss an immediate
      // answer.
      credit->Add<CmdWaitEvent<EvTimeBonusComplete>>();
      credit->AddCommand(Action([this, coef] {
        EventManager::Broadcast(EvActivateTimeBonus{timeToCompleteInMS_, elapsedTimeInMS_, coef});
      }));
      auto counted = std::make_unique<CmdSequence>();
      counted->AddCommand(std::move(credit));
      counted->AddCommand(Pause(Settings().timeBonusDelay));
      both->AddCommand(std::move(counted));
      sequence->AddCommand(std::move(both));
      sequence->AddCommand(CmdWindow::Close(WindowID::TimeBonusNotification, true));
      timeBonus = std::move(sequence);
    }
    // Tested when reached, after the timer has been disposed, so the elapsed time is final. A
    // level without a timer, or one that used all its time, gets no time bonus.
    executor_.AddCommand(std::make_unique<CmdIF>(
        std::make_shared<ConditionFunc>(
            [this, hasTimer] { return hasTimer && elapsedTimeInMS_ < timeToCompleteInMS_; }),
        std::move(timeBonus), nullptr));
  }

  auto hud = std::make_unique<CmdParallel>();
  hud->AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::GameHUDTop));
  hud->AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::GameHUDBottom));
  executor_.AddCommand(std::move(hud));
  executor_.AddCommand(CmdToggleMode::UnlockInput());
  if (won) executor_.AddCommand(Milestone(ToString(id_) + "_level_completion_completed"));
  // Last in the queue because it reads the score, which the bonus steps before it may still
  // change.
  executor_.AddCommand(Action([this, hasTimer] { BroadcastLevelCompleted(hasTimer); }));
}

// Collects the score, the detailed statistics and the player's skill by synchronous requests, then
// sends one result. The score request is told whether the level failed before it is answered.
void LevelController::BroadcastLevelCompleted(bool hasTimer) {
  SyncScoreOnLevelCompleted score;
  score.levelFailed = levelFailed_;
  EventManager::SyncBroadcast(score);
  SyncAdvancedLevelStats advanced;
  EventManager::SyncBroadcast(advanced);
  SyncUserSkill skill;
  EventManager::SyncBroadcast(skill);

  // Tiles are reported as pairs: 72 to collect with 12 left gives 30 matched and 6 left. A loss
  // adds an attempt but no win. Times are whole seconds, each cut separately: 75500 ms elapsed of
  // 120000 gives 75 used and 44 left, which do not add up to 120. Without a known skill, 5 is
  // used.
  const LevelStats stats(
      score.score, score.tileBonus, score.timeBonus, score.starsCount, attemptsCount_ + 1,
      levelFailed_ ? winsCount_ : winsCount_ + 1, (tilesToCollect_ - tilesLeft_) / 2,
      tilesLeft_ / 2, levelFailed_, hasTimer, hasTimer ? elapsedTimeInMS_ / 1000 : 0,
      hasTimer ? (timeToCompleteInMS_ - elapsedTimeInMS_) / 1000 : 0,
      skill.userSkillOrNull ? skill.userSkillOrNull->skill : 5);
  // The statistics go out first, so that those who react to EvLevelCompleted can find them already
  // updated.
  EventManager::Broadcast(EvUpdateLevelStats{id_, stats});
  EventManager::Broadcast(EvLevelCompleted{id_, stats, advanced, levelFailReason_});
}

// --- Tear-down ---

void LevelController::OnDeactivateLevel(const EvDeactivateLevel&) {
  RetireScope scope;
  const bool skip = SkipChoreographies();
  // Queued rather than done at once, so that steps of a completion still under way finish while
  // the level exists.
  executor_.AddCommand(Action([this] { DisposeContent(); }));
  // The level's bars and its match slots go with it also when skipping: the map must not
  // show them.
  executor_.AddCommand(CmdToggleUI::HideUI(UIGroup::GameHUDBottom));
  executor_.AddCommand(CmdToggleUI::HideUI(UIGroup::GameHUDTop));
  if (!skip) {
    // The fader comes up before the background is hidden and the field deactivated, so the player
    // does not see them go.
    executor_.AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::ScreenFader));
    executor_.AddCommand(CmdEvent::Broadcast(EvSwitchMusicTheme{MusicTheme::None, false}));
  }
  executor_.AddCommand(CmdToggleUI::HideUI(UIGroup::GameFieldBackground));
  executor_.AddCommand(CmdEvent::Broadcast(EvDeactivateField{}));
  executor_.AddCommand(CmdEvent::Broadcast(EvGameModeStatusChanged{false}));
  executor_.AddCommand(
      std::make_unique<CmdSetupCamera>(platform::Vector3{0.f, 0.f, -10.f}, 5.12f));
  // Sent last, so that whoever starts something new on it finds the content, bars and field
  // already dealt with.
  executor_.AddCommand(CmdEvent::Broadcast(EvLevelDeactivated{}));
}

// Runs from the tear-down queue and from OnDestroy, so each part allows for being gone already.
// The mechanic goes before the level because it is a component on the level's object. The panel
// hangs in the feature zone rather than under the level, so it needs a destroy of its own.
void LevelController::DisposeContent() {
  DisposeMechanicController();
  if (platform::GameObject* view = featureUIOrNull_.Get()) platform::Destroy(view);
  featureUIOrNull_.Reset();
  if (Level* level = LevelOrNull()) {
    level->Clear();
    platform::Destroy(&level->GetGameObject());
  }
  levelOrNull_.Reset();
  DisposeTimer();
}

}  // namespace tc
