#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/WindowEvents.h"
#include "platform/present/ObjectRef.h"
#include "runtime/ConsumableType.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/Window.h"
#include "ui/windows/LevelLeaderboardHost.h"
#include "ui/windows/LevelNotices.h"

namespace tc {

class ConsumableHelper;
struct EvAdRewardFinished;
struct EvAdRewardDismissed;
struct EvAdAvailabilityChanged;

// The level a pre-level, failed or reward-box window is about.
struct LevelWindowContext {
  LevelId levelId;
  void Serialize(platform::Archive& a) { a.Field("levelId", levelId); }
};


// The level's goal text and first-star score, as the chapter answers them.
SyncLevelGoal AskLevelGoal(const LevelId& id);
// The level object of the loaded chapter, null when it has none.
const LevelTemplate* AskLevelObject(const LevelId& id);
// Runs `then` when the player holds a life (at once under unlimited lives); otherwise the
// balance side opens its not-enough window and nothing runs.
void CheckLife(const std::function<void()>& then);
// The balance of a type as the balance side answers it.
int32_t ConsumableCount(ConsumableType type);
bool UnlimitedLivesOn();

// Which of the two timed-trail blocks a level window shows: the ordinary one or the timed
// trail's; nothing when no trail event is current or the level is no timed-trail level.
struct TrailDescBlocks {
  bool known = false;
  bool timedTrail = false;
};
TrailDescBlocks TrailDescBlocksFor(const LevelTemplate* level);
void ShowTrailDescBlocks(const TrailDescBlocks& blocks, const platform::ObjectRef& ordinary,
                         const platform::ObjectRef& timedTrail, const platform::Component& from);

// The earned stars of a level on a three- or five-star row.
class StarsWidget {
 public:
  // Which stars light and which row shows, from the thresholds and the saved result.
  struct View {
    bool x3Shown = false;
    bool x5Shown = false;
    int32_t lit = 0;  // stars 0 .. lit-1 of the row in use
  };
  static View Compute(int32_t thresholds, int32_t earned);

  // The lit star of each place of the two rows, and the rows themselves.
  std::vector<platform::ObjectRef> starsX3;
  std::vector<platform::ObjectRef> starsX5;
  platform::ObjectRef starsX3Container;
  platform::ObjectRef starsX5Container;

  void Init(const LevelId& id, const LevelTemplate* level, const platform::Component& owner);
  void Serialize(platform::Archive& a);
};

class PreLevelWindow : public Window, public IWindowContext<LevelWindowContext> {
 public:
  StarsWidget starsView;
  // The boosters' bar (a PowerUpButtonsGroup).
  platform::ObjectRef powerUpButtonsGroup;
  ObjectsArrayEvent titleArgs;
  StringEvent levelGoal;
  ObjectsArrayEvent levelGoalArgs;
  BoolEvent showKey;
  LevelId levelId;
  bool hasKey = false;
  // The friends leaderboard of the level, made under its container when the window starts.
  platform::TemplateRef leaderboardPanel;
  platform::ObjectRef leaderboardContainer;
  ILevelLeaderboardPanel* leaderboardOrNull = nullptr;
  // The ordinary and the timed trail's description blocks.
  platform::ObjectRef PrelevelDesc;
  platform::ObjectRef PrelevelDescTCT;

  void Init(const LevelWindowContext& context) override;
  // The Play button.
  void StartLevel();

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  const LevelTemplate* level_ = nullptr;
};

class GoalNotification : public TimedNotice, public IWindowContext<GoalNotificationInfo> {
 public:
  BoolEvent IsPreLevel;
  BoolEvent levelIsComplete;
  StringEvent levelGoal;
  ObjectsArrayEvent levelGoalArgs;
  GoalNotificationInfo info;

  void Init(const GoalNotificationInfo& context) override { info = context; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
};

class StarsInfoWindow : public Window, public IWindowContext<bool> {
 public:
  ObjectsArrayEvent updateStarsCount;
  BoolEvent isChallengeTrails;
  bool isChallengeTrailsMode = false;

  void Init(const bool& trails) override { isChallengeTrailsMode = trails; }
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
};

class NotEnoughKeysWindow : public Window, public IWindowContext<int32_t> {
 public:
  ObjectsArrayEvent missingKeysCount;
  StringEvent updatePrice;
  platform::ActionEvent actionOnComplete;
  int32_t keysCountNeeded = 0;

  NotEnoughKeysWindow();
  ~NotEnoughKeysWindow() override;

  void Init(const int32_t& keys) override;
  // In 64 bits: a count of keys times the key price can pass what 32 bits hold.
  int64_t KeysPriceInCoins() const;
  // Buys the missing keys at most once; they are added when the coin balance has changed.
  // Short of coins the button works again.
  void Buy();

  void Serialize(platform::Archive& a) override;

 protected:
  // Texts bound in the template exist from the first frame on.
  void Start() override;

 private:
  void ShowCount();
  std::unique_ptr<ConsumableHelper> consumableHelper_;
};

// Windows that stop the level's clocks while they are enabled.
class GameClockPausingWindow : public Window {
 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class PauseWindow : public GameClockPausingWindow {
 public:
  StringEvent levelGoal;
  ObjectsArrayEvent levelGoalArgs;
  ObjectsArrayEvent levelTitle;

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
};

class OutOfTimeWindow : public GameClockPausingWindow {
 public:
  ObjectsArrayEvent secondsCount;
  StringEvent coinsPrice;
  int32_t refillCoinsPrice = 30;
  int32_t secondsCountRefill = 30;

  void RefillTimer();
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  bool spending_ = false;
};

class OutOfMovesWindow : public GameClockPausingWindow {
 public:
  void UsePowerUp();
};

// A lost level: retry with a life, a life for a video when none is held, or back to the map.
class LevelFailedWindow : public Window, public IWindowContext<LevelWindowContext> {
 public:
  static constexpr const char* kVideosWatchCount = "VideosWatchCountRetry";
  static constexpr const char* kWatchVideoIntervalTime = "WatchVideoIntervalTimeRetry";
  static constexpr int64_t kVideoPeriodSeconds = 86400;

  // The boosters' bar (a PowerUpButtonsGroup).
  platform::ObjectRef powerUpButtonsGroup;
  ObjectsArrayEvent titleArgs;
  StringEvent levelGoal;
  ObjectsArrayEvent levelGoalArgs;
  LevelId levelId;
  int32_t maxVideoCount = 1;
  bool showRewardAdButton = false;
  // Visibility of the buttons, and whether the video button takes taps.
  BoolEvent showRestartButton;
  BoolEvent showRewardAdButtonEvent;
  BoolEvent rewardAdInteractable;
  BoolEvent showFinishTimeTrialButton;
  BoolEvent showCloseButton;
  // After a timed-trail run whose result the trail has not shown yet: only the finish button.
  bool trailRunPending = false;

  void Init(const LevelWindowContext& context) override { levelId = context.levelId; }
  int32_t GetMaxVideoCount() const { return maxVideoCount; }
  bool IsLocked(int64_t now) const;

  void RestartLevel();
  void WatchAd();
  void ExitToLocation();
  // Back to the running trail's map, or to the story when the trail is over.
  void OnFinishTimeTrial();
  void Close() override;

  // What the buttons show now (tests, pictures).
  bool RestartShown() const { return restartShown_; }
  bool VideoInteractable() const { return videoInteractable_; }
  bool FinishTrialShown() const { return finishShown_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void SetButtons(bool video, bool restart, bool finish);
  static bool TrailRunPending();
  void ListenToAds(bool on);
  void OnAdAvailability(const EvAdAvailabilityChanged& ev);
  void OnAdDismissed(const EvAdRewardDismissed&);
  void OnVideoWatched();
  void RequestVideo();

  bool listening_ = false;
  bool restartShown_ = false;
  bool videoInteractable_ = false;
  bool finishShown_ = false;
  bool videoRunning_ = false;
};

// Registers the level windows' classes, actions and contexts.
void RegisterLevelWindows();

}  // namespace tc
