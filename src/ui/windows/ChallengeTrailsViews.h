#pragma once

#include <cstdint>
#include <vector>

#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "runtime/Executor.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/windows/LevelRewardWindows.h"

namespace tc {

struct EvChallengeTrailsStateChanged;
struct EvGameStateChanged;
struct EvLevelStatsChanged;
struct EvUpdate;

// The trail panel on the map: which of locked, running, upcoming, none or offline to show,
// and the event's texts and images.
class ChallengeTrailsView : public platform::Component {
 public:
  BoolEvent isLocked;
  BoolEvent hasActiveEvent;
  BoolEvent hasUpcomingEvent;
  BoolEvent noEventsAvailable;
  BoolEvent noConnection;
  BoolEvent isNew;
  StringEvent updateUnlockDesc;
  StringEvent updateProgressBarLocationTooltip;
  StringEvent updateEventName;
  StringEvent updateStarsInfoDesc1;
  StringEvent updateStarsInfoDesc2;
  ObjectsArrayEvent updateLevelIndexToUnlock;
  // Each image group gets its sprite through one output.
  StringEvent stars72;
  StringEvent stars92;
  StringEvent stars176;
  StringEvent stars224;
  StringEvent progressBarStars;
  StringEvent progressBarCounters;
  StringEvent progressBarLocation;
  bool isTimedTrailChallenge = false;

  ~ChallengeTrailsView() override;
  void ValidateState();
  void UpdateView(const ChallengeTrailsEventViewDesc* viewDesc);
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void OnStateChanged(const EvChallengeTrailsStateChanged&) { ValidateState(); }
  // The bars outlive a chapter switch: the panel asks again once the trail's chapter is up.
  void OnChapterInitialized(const EvChapterInitialized&) { ValidateState(); }
};

// The countdowns of the running and the upcoming event.
class ChallengeTrailsTimer : public platform::Component {
 public:
  ObjectsArrayEvent updateNextEventTimer;
  ObjectsArrayEvent updateCurrentEventTimer;

  ~ChallengeTrailsTimer() override;
  void Refresh();
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnUpdate(const EvUpdate&) { Refresh(); }
};

// One chest on the star bar.
class ChallengeTrailsChest : public platform::Component {
 public:
  StringEvent updateCounter;
  BoolEvent isOpened;

  void UpdateView(int32_t stars, bool opened);
  int32_t Stars() const { return stars_; }
  bool Opened() const { return opened_; }
  void Serialize(platform::Archive& a) override;

 private:
  int32_t stars_ = 0;
  bool opened_ = false;
};

// The bar of chests, one per reward tier, filled by the case's stars.
class ChallengeTrailsBar : public platform::Component {
 public:
  platform::TemplateRef chestTemplate;
  platform::TemplateRef goldenChestTemplate;
  platform::ObjectRef chestsContainer;
  FloatEvent progressBar;
  ObjectsArrayEvent updateProgressLabel;
  platform::ObjectRef textProgress;
  platform::ObjectRef textProgressTCT;

  ~ChallengeTrailsBar() override;
  void UpdateView();
  // In a timed trail the bar's own parts are hidden.
  void TimedChallengeTrailBarObjectsManagement(bool visible);
  // One equal segment per tier, filled linearly between the tier before and this one.
  static float CalculateProgress(int32_t stars, const std::vector<int32_t>& thresholds);
  const std::vector<platform::WeakRef<ChallengeTrailsChest>>& Chests() const { return chests_; }
  float Progress() const { return progress_; }
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnLevelStatsChanged(const EvLevelStatsChanged& ev);
  void DestroyChests();

  std::vector<platform::WeakRef<ChallengeTrailsChest>> chests_;
  float progress_ = 0.f;
};

// A trail map pin's images.
class ChallengeTrailsPinView : public platform::Component {
 public:
  StringEvent stars;
  StringEvent tails;
  StringEvent background;
  StringEvent decor;
  BoolEvent decorShown;

  ~ChallengeTrailsPinView() override;
  void UpdateView();
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void OnStateChanged(const EvChallengeTrailsStateChanged&) { UpdateView(); }
};

// In a trail's scene: marks the run read once the game has started, and takes the player
// back to the story when the event is over while the map shows.
class ChallengeTrailsContent : public platform::Component {
 public:
  ~ChallengeTrailsContent() override;
  static void MarkRead();
  void ValidateState();
  bool ExitQueued() const { return exitQueued_; }

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnChallengeTrailsModeChanged(const EvChallengeTrailsStateChanged&) { ValidateState(); }
  void OnGameControllerStateChanged(const EvGameStateChanged&) { ValidateState(); }

  Executor executor_{"ChallengeTrailsContentInitializer"};
  bool exitQueued_ = false;
};

// On the map: switches to the running event's chapter, once.
class ChallengeTrailsSceneController : public platform::Component {
 public:
  ~ChallengeTrailsSceneController() override;
  void OnStateChanged(const EvChallengeTrailsStateChanged&);
  bool LoadingStarted() const { return loadingStarted_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool loadingStarted_ = false;
  Executor executor_{"ChallengeTrailsSceneController"};
};

// What the panel's buttons do.
class ChallengeTrailsActions : public platform::Component {
 public:
  void OpenStarsInfoDialog();
  void OpenActiveChallengeTrailsEventScene();
  // Whether the switch would take the player anywhere: a running trail that is not the
  // chapter already loaded.
  static bool CanOpenActiveChallengeTrailsEventScene();
};

// The reward window after a trail level: every reached tier not granted yet is granted when
// the box opens; the window shows the highest.
class ChallengeTrailsRewardWindow : public RewardBoxWindow,
                                    public IWindowContext<ChallengeTrailsRewardContext> {
 public:
  StringEvent updateDesc;
  BoolEvent showStoreButton;
  BoolEvent isGolden;

  void Init(const ChallengeTrailsRewardContext& context) override;
  CaseId EventId() const { return eventId_; }
  int32_t RewardIndex() const { return rewardIndex_; }
  void Serialize(platform::Archive& a) override;

 protected:
  std::vector<ItemUnit> Rewards() const override { return rewards_; }
  void UpdateView() override;
  std::vector<ItemUnit> GrantRewards(const std::vector<ItemUnit>& rewards) override;
  void OnRewardWasGranted() override {}
  PlayerDataUpdateLocation Location() const override { return PlayerDataUpdateLocation::ChallengeTrails; }

 private:
  CaseId eventId_ = CaseId::None;
  int64_t startTime_ = -1;
  int32_t rewardIndex_ = 0;
  std::vector<ItemUnit> rewards_;
  bool hasReward_ = false;
  ChallengeTrailsRewardDesc rewardDesc_;
};

void RegisterChallengeTrailsViews();

}  // namespace tc
