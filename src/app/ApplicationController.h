#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/LoadingView.h"
#include "app/ShellEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "runtime/Executor.h"
#include "ui/ErrorCode.h"

namespace tc {

class GameConfigController;
class GlobalCache;
class GlobalTimer;
class SocialServicesController;

// The application object, at the root of the "Application" scene that is never unloaded. It
// owns the global cache, the game clocks and the loading view, runs every flow of the shell
// on one executor (start-up, restart, chapter switches, fatal errors), and drives the rest of
// the game with EvUpdate, EvFixedUpdate and the back key.
class ApplicationController : public platform::Component {
 public:
  static constexpr const char* SCENE_NAME_APPLICATION = "Application";
  static constexpr const char* SCENE_NAME_LEVEL_EDITOR = "LevelEditor";
  static constexpr const char* SCENE_NAME_MAIN_MENU = "MainMenu";
  static constexpr const char* kUpdateShownKey = "UpdateNotificationWasShown";
  static constexpr int kTargetFrameRate = 60;

  platform::TemplateRef loadingViewTemplate;

  ApplicationController();
  ~ApplicationController() override;

  void Serialize(platform::Archive& a) override;

  // The app-update prompt was shown for this version of the game (stored, not saved).
  static bool WasUpdateAvaialbleWasShown();
  static void SetWasUpdateAvaialbleWasShown(bool shown);
  static const char* ApplicationVersion();

  LoadingView* GetLoadingView() const { return loadingView_.Get(); }
  CaseId LoadedCaseId() const { return loadedCaseId_; }
  int32_t LoadedChapterIndex() const { return loadedChaperIndex_; }
  float ApplicationLoadingTime() const { return applicationLoadingTime_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnSwitchToLastLoadedScene(const EvLoadLastPlayedStoryScene& ev);
  void OnSwitchChapter(const EvSwitchChapter& ev);
  void OnRestartApplication(const EvRestartApplication& ev);
  void OnFatalError(const EvFatalErrorHappened& ev);
  void OnProgressNotSaved(const EvProgressNotSaved& ev);
  void OnSyncApplicationLoadingTime(SyncApplicationLoadingTime& ev);
  void OnSyncLoadedChapter(SyncLoadedChapter& ev);

  static CommandPtr CreateLoadingStartCmd(LoadingView& view, float progressStart,
                                          float progressEnd);
  static CommandPtr CreateLoadingCompleteCmd(LoadingView& view);
  static CommandPtr CreateUnloadAdditiveScenesCmd(LoadingView& view, float progressStart,
                                                  float progressEnd);
  static CommandPtr CreateMainMenuLoadCmd(LoadingView& view, float progressStart,
                                          float progressEnd);
  CommandPtr CreateLoadSceneCmd(const std::string& sceneName, bool useEmbeddedScene,
                                float progressStart, float progressEnd,
                                const std::string& customLoadingLabel);
  void RestartApplication(WindowID windowIdOnLoadingComplete, bool dataReset, bool firstStart);
  void ScheduleGameSceneLoading(CaseId caseId, int32_t chapterIndex);
  void LoadLastPlayedStoryScene();
  bool NeedShowUpdateWindow() const;

  GameConfigController* gameConfig_ = nullptr;
  platform::WeakRef<LoadingView> loadingView_;
  std::unique_ptr<GlobalCache> globaleCache_;
  std::unique_ptr<GlobalTimer> globalTimer_;
  Executor executor_{"ApplicationController"};
  std::unique_ptr<SocialServicesController> socialServices_;
  float applicationLoadingTime_ = 0.f;
  CaseId loadedCaseId_ = CaseId::RUV;
  int32_t loadedChaperIndex_ = 0;
};

}  // namespace tc
