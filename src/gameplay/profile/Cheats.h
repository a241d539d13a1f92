#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"

namespace tc {

struct EvUpdate;
class ToolsHUD;

// The debug switches of development builds: answers every question about them, the time pace
// and the keyboard and three-finger shortcuts. In a release build it removes itself at once,
// so nobody answers and every switch reads off.
class Cheats : public platform::Component {
 public:
  static constexpr float maxTimePace = 20.f;
  static constexpr float minTimePace = 0.1f;
  static constexpr float timePaceStep = 0.1f;

  // The diagnostics HUD made at start (optional: the application scene carries one already).
  platform::TemplateRef toolsHudTemplate;

  bool IsActive(CheatId id) const;
  ToolsHUD* ToolsViewOrNull() const;
  // One step of the engine's time scale, kept within the pace limits.
  void UpdateTime(bool speedUp);

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnSyncCheatState(SyncCheatState& request);
  void OnUpdateCheat(const EvUpdateCheat& ev);
  void OnUpdateTimeScale(const EvUpdateTimeScale& ev);
  void OnUpdate(const EvUpdate& ev);

  std::map<CheatId, bool> cheatStates_;
  platform::WeakRef<platform::GameObject> toolsView_;
};

// Switches its list of cheats on at start.
class CheatsActivator : public platform::Component {
 public:
  std::vector<CheatId> cheats;
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
};

// What the cheats window's controls do (through CheatsActionButton, which names them).
class CheatsActions : public platform::Component {
 public:
  static constexpr const char* kRewardTimeKeys[] = {
      "WatchVideoIntervalTime",          "VideosWatchCount",
      "WatchVideoIntervalTimeShuffle",   "VideosWatchCountShuffle",
      "WatchVideoIntervalTimeLightning", "VideosWatchCountLightning",
      "WatchVideoIntervalTimeTimeStop",  "VideosWatchCountTimeStop",
      "WatchVideoIntervalTimeGravel",    "VideosWatchCountGravel",
      "WatchVideoIntervalTimeRetry",     "VideosWatchCountRetry"};

  // The window loop's frames a second; 0 or less gives the game its own pace back.
  static void ToggleFps(int32_t framesPerSecond);
  static void ToggleCheat(CheatId id);
  static void UnlockAchievement(AchievementId id);
  static void RevealAchievements();
  static void ResetPlayerProgress();
  static void ResetRewardTime();
  static void ResetPrefs();
  static void AutoPlay();
  static void ToggleComboController();
  static void ToggleRemoteStatistics();
  static void CompleteLevelWithVictory();
  static void CompleteLevelWithStars(int32_t stars);
  static void CompleteLevelWithFailure();
  static void ChangeUserSkill(bool increase);
  static void SpeedUpTime();
  static void SlowDownTime();
  static void AddConsumable(ConsumableType type, int32_t count);
  static void RequestSplashScreen();
  static void LoadChapter(CaseId caseId, int32_t chapter);
  static void UnlockAll();
  static void CompleteLevelWith1Star() { CompleteLevelWithStars(1); }
  static void CompleteLevelWith2Star() { CompleteLevelWithStars(2); }
  static void CompleteLevelWith3Star() { CompleteLevelWithStars(3); }
};

// One control of the cheats window: runs the named action with its value.
// Settings: "action" (an action's name), "value" (a count, a cheat or achievement id, 1 or 0).
class CheatsActionButton : public platform::Component {
 public:
  std::string action;
  int32_t value = 0;
  // Whether `action` names an action (checked when the settings are read).
  static bool KnownAction(std::string_view name);
  void Run();
  void Serialize(platform::Archive& a) override;
};

void RegisterCheatsComponents();

}  // namespace tc
