#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/Level.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "runtime/AudioEvent.h"
#include "runtime/Executor.h"

namespace tc {

class LifeSystem;

class GameControllerSettings : public platform::Component {
 public:
  std::vector<LevelTypeDesc> levelTypesDesc;
  int32_t preLevelDialogAutoOpenPause = 750;
  int32_t starsForReceivingKey = 3;

  void Serialize(platform::Archive& a) override;
};

// The level flow of the game scene: it knows the loaded chapter and the level to play next,
// switches between the chapter's map and a level, starts a level through the level
// controller, and after the level runs its windows (results and key, reward box, or the
// failed window) and comes back to the chapter's map, where the next pin unlocks. With the
// feature that starts the game in a level unlocked, the game starts in the current level
// instead of on the map; with no map loaded (a level played on its own), map mode passes
// straight on into the level.
class GameController : public platform::Component {
 public:
  enum class State : int32_t { None = 0, Initialized = 2, Location = 3, Game = 4 };

  // The ToggleGroup of the map's tab strip: every tab may be off while the map is left.
  platform::ObjectRef mapTabGroup;
  // Played as the map comes up.
  AudioEvent soundEnterToLocation;

  void Serialize(platform::Archive& a) override;

  CaseId CurrentCaseId() const { return currentCaseId_; }
  int32_t CurrentChapterIndex() const { return currentChapterIndex_; }
  const LevelId& CurrentLevelId() const { return currentLevelId_; }
  State GameState() const { return gameState_; }
  bool UseHighlight() const { return useHighlight_; }
  bool UseTimeBoost() const { return useTimeBoost_; }
  bool UseComboBoost() const { return useComboBoost_; }
  Executor& GetExecutor() { return executor_; }
  LifeSystem* LifeSystemOrNull() const { return lifeSystemOrNull_.get(); }

  GameController();
  ~GameController() override;

  // The stored key of the level last entered in a chapter: "DUD 2".
  static std::string LastPlayedLevelKey(CaseId caseId, int32_t chapterIndex);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<LifeSystem> lifeSystemOrNull_;
  void OnStartGame(const EvStartGame& ev);
  void OnSetCurrentLevel(const EvSetCurrentLevel& ev);
  void OnSyncGameState(SyncGameState& request);
  void OnSyncCurrentLevel(SyncCurrentLevel& request);
  void OnTogglePreLevelPowerUp(const EvTogglePreLevelPowerUp& ev);
  void OnSyncLevelTypeDesc(SyncLevelTypeDesc& request);
  void OnSwitchToGameMode(const EvSwitchToGameMode& ev);
  void OnLevelStarted(const EvLevelStarted& ev);
  void OnLevelCompleted(const EvLevelCompleted& ev);
  void OnRestartLevel(const EvRestartLevel& ev);
  void OnSwitchToLocationSilently(const EvSwitchToLocationSilently& ev);
  void OnSyncCurrentChapter(SyncCurrentChapter& request);

  void ChooseCurrentLevel();
  void ExitLocationMode();
  void EnterGameMode();
  void ExitGameMode();
  void EnterLocationMode(bool startUpEnter, bool levelWasSuccesfullyCompleted);
  // Plays the chapter's story point of that level and moment, when it has one.
  void ShowStoryPoint(const LevelId& levelId, StoryPointType pointType);
  // The map's own steps of entering map mode: the map shown, the camera on the pin, the
  // story points on the map, the pins.
  void QueueMapEntry(bool startUpEnter, bool levelWasSuccesfullyCompleted);
  // After a won level: the next pin unlocks on the first win, else the pin refreshes.
  void QueuePinUnlock();
  // On every map entry: the notice of a case newly open to buy, once per case.
  void QueueNewCaseNotice();
  // After a won level: the starter pack's window, once per period of the offer.
  void QueueStarterPackOffer();
  // A player logged in with the social network who has not collected the connect reward
  // gets its window on the map.
  void QueueConnectReward();
  bool FeatureLocked(ConsumableType feature) const;
  // The first map entry with the daily bonus unlocked runs the service's screens once the map
  // is up.
  void QueueMapEntryScreens();
  // Whether every tab of the map's strip may be off (the map is left).
  void AllowAllTabsOff(bool allow);
  // An inbox left open goes when the map comes back.
  static void DestroyOpenInbox();
  // The index range of the loaded chapter; false when the chapter is unknown or empty.
  bool ChapterRange(int32_t& minIndex, int32_t& maxIndex) const;

  platform::WeakRef<GameControllerSettings> settings_;
  Executor executor_{"GameController"};
  State gameState_ = State::None;
  CaseId currentCaseId_ = CaseId::None;
  int32_t currentChapterIndex_ = 0;
  LevelId currentLevelId_ = LevelId::None();
  bool useHighlight_ = false;
  bool useTimeBoost_ = false;
  bool useComboBoost_ = false;
  // A level whose field could not be dealt ends before it starts.
  bool levelStarted_ = false;
  bool levelEndedEarly_ = false;
  bool splashScreenTriggered_ = false;
};

}  // namespace tc
