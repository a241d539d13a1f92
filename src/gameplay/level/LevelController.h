#pragma once

#include <cstdint>
#include <optional>

#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "runtime/StatusEvent.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/level/ObjectiveEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "runtime/Executor.h"
#include "runtime/LevelStateEvents.h"
#include "runtime/Timer.h"
#include "runtime/TrajectoryParameters.h"
#include "ui/Window.h"

namespace tc {

class Level;
class LevelTemplate;
class MechanicControllerBase;

// The level flow's pauses, in milliseconds.
class LevelControllerSettings : public platform::Component {
 public:
  int64_t goalDelay = 250;
  int64_t gameHUDDelay = 500;
  int64_t timeBonusDelay = 1000;
  int64_t tileBonusEffectDelayOnStart = 1000;
  int64_t tileBonusEffectDelayOnComplete = 1500;
  TrajectoryParameters clueItemMoveParameters{750, EasingFunction::Ease::Linear,
                                              EasingFunction::Ease::Linear};
  int64_t highlightNotificationDelay = 1000;
  int64_t timeBoostNotificationDelay = 1000;
  int64_t comboBoostNotificationDelay = 1000;

  void Serialize(platform::Archive& a) override;
};

// Runs one level inside the game scene: builds it from the chapter's template on
// EvSetupLevel, activates the field, runs the level timer, and completes the level with its
// tile and time bonus and its result. Lives across the levels of a chapter; every flow is a
// queue on its own executor.
class LevelController : public platform::Component {
 public:
  // Told when the level timer ran out (the bot and auto-play).
  static inline StatusEvent<const EvOutOfTime&> OutOfTime;
  // Window requests of the level go through these listeners (the window manager).
  static inline StatusEvent<SyncOpenWindow&>& ShowWindow = LevelShowWindowHook();

  // Unless the gavel is raised, every window closes; then the window is offered to the
  // ShowWindow listeners. The window opened, or null.
  static Window* ShowNotification(WindowID id);

  LevelController();
  ~LevelController() override;

  bool LevelActive() const { return levelActive_; }
  bool LevelCompletionScheduled() const { return levelCompletionScheduled_; }
  bool LevelFailed() const { return levelFailed_; }
  LevelFailReason FailReason() const { return levelFailReason_; }
  const LevelId& Id() const { return id_; }
  Level* LevelOrNull() const { return levelOrNull_.Get(); }
  MechanicControllerBase* MechanicControllerOrNull() const { return mechanicControllerOrNull_.Get(); }
  platform::GameObject* FeatureUIOrNull() const { return featureUIOrNull_.Get(); }
  // The objective's count as it stood when the level ended (or now, while it runs).
  ObjectiveProgress LastObjectiveProgress() const;
  int64_t ElapsedTimeInMS() const { return elapsedTimeInMS_; }
  int64_t TimeToCompleteInMS() const { return timeToCompleteInMS_; }
  bool TimerRunning() const { return timerOrNull_.has_value(); }
  int32_t TilesToCollect() const { return tilesToCollect_; }
  int32_t TilesLeft() const { return tilesLeft_; }
  Executor& GetExecutor() { return executor_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Set-up and timer.
  void OnSetupLevel(const EvSetupLevel& ev);
  void OnRefillTimer(const EvRefillTimer& ev);
  void OnOutOfMoves(const EvOutOfMoves& ev);
  void OnFieldActivationFailed(const EvFieldActivationFailed& ev);
  void OnLastMatchAnimationStarted(const EvLastMatchAnimationStarted& ev);
  void OnSyncLevelTime(SyncLevelTime& request);
  void OnSyncCurrentActiveLevel(SyncCurrentActiveLevel& request);
  void OnSyncLevelState(SyncLevelState& request);
  void OnSyncNeedOpenWindowOnBackButton(SyncNeedOpenWindowOnBackButton& request);
  void OnSyncScoreForTile(SyncScoreForTile& request);

  void SetLevelActive(bool active);
  void InstantiateLevel(const LevelTemplate* levelTemplate);
  CommandPtr InstantiateFeatureView(const LevelTemplate* levelTemplate);
  void CreateMechanicController();
  void StartTimer(bool timeIncreased);
  void InitTimer() { StartTimer(false); }
  void OnTimerTick(int64_t timeLeft);
  void OnTimeExpired();
  // A timed trail level's limit: what its run has left (two seconds without an event).
  static int64_t TimedTrailLimitMs();
  // Out of time in a timed trail: the run starts over.
  void RestartTimedTrailRun();
  void DisposeTimer();
  int64_t TimeLeft() const;

  // Completion and tear-down.
  void OnStartLevelCompletion(const EvStartLevelCompletion& ev);
  void OnDeactivateLevel(const EvDeactivateLevel& ev);
  void AcceptCompletion(bool goalReached, LevelFailReason reason);
  void CompleteLevel(bool dealt = true);
  void BroadcastLevelCompleted(bool hasTimer);
  void DisposeContent();
  void DisposeMechanicController();

  LevelControllerSettings defaultSettings_;
  platform::WeakRef<LevelControllerSettings> settings_;
  const LevelControllerSettings& Settings() const;

  bool levelCompletionScheduled_ = false;
  bool lastMatchInProgress_ = false;
  bool levelFailed_ = false;
  LevelFailReason levelFailReason_ = LevelFailReason::None;
  int64_t elapsedTimeInMS_ = 0;
  std::optional<Timer> timerOrNull_;
  int64_t timeToCompleteInMS_ = 0;
  int32_t tilesToCollect_ = 0;
  int32_t tilesLeft_ = 0;
  Executor executor_{"LevelController"};
  platform::WeakRef<Level> levelOrNull_;
  const LevelTemplate* levelTemplateOrNull_ = nullptr;
  LevelId id_ = LevelId::None();
  int32_t attemptsCount_ = 0;
  int32_t winsCount_ = 0;
  bool hasTimer_ = false;
  // The set-up runs until the level starts; a field that cannot be dealt ends it early.
  bool settingUp_ = false;
  bool setupAborted_ = false;
  platform::WeakRef<MechanicControllerBase> mechanicControllerOrNull_;
  platform::WeakRef<platform::GameObject> featureUIOrNull_;
  ObjectiveProgress objectiveProgress_;
  bool levelActive_ = false;
};

}  // namespace tc
