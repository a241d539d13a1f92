/*
 * Runs the shell's long flows as commands queued on one executor: start-up, restart, chapter
 * loading and the fatal-error window. Event handlers either build such a flow from the Create
 * helpers or answer a query at once. A loading flow locks input and covers the screen, unloads the
 * additive scenes, loads new ones along successive slices of the progress bar, then uncovers and
 * unlocks. Restart and fatal errors empty the queue first, while chapter loads line up behind what
 * is there. Awake has to come before any flow, because it sets the configuration and the loading
 * view that the flows use.
 */
#include "app/ApplicationController.h"

#include <algorithm>
#include <cctype>

#include "app/CmdLoadSceneFromAssetBundleOperation.h"
#include "app/CmdLoadSceneOperation.h"
#include "app/ShellServices.h"
#include "gameplay/level/GameConfig.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/http/HttpClient.h"
#include "runtime/BackKey.h"
#include "platform/present/PictureDecoder.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdIF.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdLogMessage.h"
#include "runtime/CmdParallel.h"
#include "runtime/CmdSequence.h"
#include "runtime/CmdToggleMode.h"
#include "runtime/CommandReaper.h"
#include "runtime/ConditionFunc.h"
#include "runtime/Format.h"
#include "runtime/GlobalCache.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "runtime/Ticks.h"
#include "services/NimbrelSDKController.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"
#include "ui/CmdWindow.h"
#include "ui/CommonWindows.h"

#ifndef TC_VERSION
// Stands in when the build defines no version. The text is shown to the player and also ends the
// preference key of the update prompt.
#define TC_VERSION "0.0.0"
#endif

namespace tc {

namespace {

using platform::LoadSceneMode;
using platform::SceneManager;

// Unloads every additive scene but "Application" and "LevelEditor". The scenes are listed when
// the block runs, not when it is queued, so a flow queued behind another one unloads what that
// one loaded.
class CmdUnloadAdditiveScenes : public ICommand {
 public:
  CmdUnloadAdditiveScenes(LoadingView& view, float progressStart, float progressEnd)
      : view_(&view), progressStart_(progressStart), progressEnd_(progressEnd) {}

  // Builds a sequence from the scenes loaded at this moment and runs it on the same executor.
  // Completion then follows that inner sequence.
  void Execute(Executor& executor) override {
    LoadingView* view = view_.Get();
    if (!view) {
      LogUtils::LogError("ApplicationController: the loading view is gone; nothing unloaded");
      // No inner sequence exists on this path, so the flag is what lets Completed() return true
      // and the queue move on.
      completed_ = true;
      executor.ValidateCompletion();
      return;
    }
    std::vector<std::string> names;
    int counted = 0;
    for (int i = 0; i < SceneManager::SceneCount(); ++i) {
      const std::string name = SceneManager::GetSceneAt(i).Name();
      if (name == ApplicationController::SCENE_NAME_APPLICATION) continue;
      ++counted;
      if (name != ApplicationController::SCENE_NAME_LEVEL_EDITOR) names.push_back(name);
    }
    // A kept "LevelEditor" counts in the slices, so the bar then ends short of the range.
    const float step = (progressEnd_ - progressStart_) / static_cast<float>(counted + 1);
    // With only the main menu to unload and a range of 0 to 0.1, counted is 1 and step is 0.05:
    // the scene takes 0 to 0.05 and the unused assets 0.05 to 0.1.
    auto sequence = std::make_unique<CmdSequence>();
    float at = progressStart_;
    for (const std::string& name : names) {
      sequence->Add<CmdUnloadSceneOperation>(name, *view, at, at + step);
      at += step;
    }
    // Comes last because a scene's assets are still in use until the scene is gone. It is queued
    // even when there was no scene to unload.
    sequence->Add<CmdUnloadUnusedAssets>(*view, at, at + step);
    inner_ = std::move(sequence);
    inner_->Execute(executor);
  }
  // False until Execute has run, since inner_ is null and the flag is unset before that.
  bool Completed() const override { return completed_ || (inner_ && inner_->Completed()); }
  void Dispose() override {
    if (inner_) inner_->Dispose();
  }

 private:
  platform::WeakRef<LoadingView> view_;
  float progressStart_;
  float progressEnd_;
  CommandPtr inner_;
  bool completed_ = false;
};

// Wraps a callable as a command. It may run long after it was queued, so callables here hold weak
// references to scene objects instead of raw pointers.
template <class F>
CommandPtr Action(F&& f) {
  return std::make_unique<CmdInvokeAction<>>(std::forward<F>(f));
}

// The view is looked up again when the command runs; if it has been destroyed by then, the step
// does nothing and the flow continues.
CommandPtr SetLoadingViewActive(LoadingView& view, bool active) {
  return Action([ref = platform::WeakRef<LoadingView>(&view), active] {
    if (LoadingView* v = ref.Get()) v->GetGameObject().SetActive(active);
  });
}

std::string LowerCase(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

ApplicationController::ApplicationController() = default;
// Defined here and not in the header, where the classes held by unique_ptr are only
// forward-declared and could not be deleted.
ApplicationController::~ApplicationController() = default;

void ApplicationController::Serialize(platform::Archive& a) {
  a.Field("loadingViewTemplate", loadingViewTemplate);
}

const char* ApplicationController::ApplicationVersion() { return TC_VERSION; }

// The version is part of the key, so each new version starts with no stored value, reads 0 and may
// prompt again. With version 0.0.0 the key is "UpdateNotificationWasShown0.0.0".
bool ApplicationController::WasUpdateAvaialbleWasShown() {
  return platform::IPreferences::Current().GetInt(std::string(kUpdateShownKey) +
                                                      ApplicationVersion(),
                                                  0) == 1;
}

void ApplicationController::SetWasUpdateAvaialbleWasShown(bool shown) {
  platform::IPreferences::Current().SetInt(std::string(kUpdateShownKey) + ApplicationVersion(),
                                           shown ? 1 : 0);
}

void ApplicationController::Awake() {
  gameConfig_ = &GameConfigController::Current();
  globaleCache_ = std::make_unique<GlobalCache>();
  globalTimer_ = std::make_unique<GlobalTimer>();
  platform::GameObject* object = nullptr;
  if (!loadingViewTemplate.Empty()) object = platform::Instantiate(loadingViewTemplate.Get(), &GetTransform());
  LoadingView* view = object ? object->GetComponent<LoadingView>() : nullptr;
  if (!view) {
    // The flows need a view to report to; a bare one keeps them going.
    LogUtils::LogError("ApplicationController.Awake: no LoadingView in loadingViewTemplate");
    // The template produced an object without the component, so it is removed before the bare
    // replacement is made.
    if (object) platform::Destroy(object);
    object = platform::GameObject::Create("LoadingView", &GetTransform());
    view = object->AddComponent<LoadingView>();
  }
  // Held weakly, so each flow has to check that the view still exists. It stays inactive until
  // CreateLoadingStartCmd's sequence switches it on.
  loadingView_ = view;
  object->SetActive(false);
  // The window loop paces frames at kTargetFrameRate without vertical sync and does not run
  // in the background; the headless runner steps frames as fast as it can.
}

// Must list the same handlers as OnDisable; one missing there would leave a subscription to a
// disabled or destroyed object.
void ApplicationController::OnEnable() {
  EventManager::Subscribe<&ApplicationController::OnSwitchToLastLoadedScene>(this);
  EventManager::Subscribe<&ApplicationController::OnSwitchChapter>(this);
  EventManager::Subscribe<&ApplicationController::OnRestartApplication>(this);
  EventManager::Subscribe<&ApplicationController::OnFatalError>(this);
  EventManager::Subscribe<&ApplicationController::OnProgressNotSaved>(this);
  EventManager::Subscribe<&ApplicationController::OnSyncApplicationLoadingTime>(this);
  EventManager::Subscribe<&ApplicationController::OnSyncLoadedChapter>(this);
}

void ApplicationController::OnDisable() {
  EventManager::Unsubscribe<&ApplicationController::OnSwitchToLastLoadedScene>(this);
  EventManager::Unsubscribe<&ApplicationController::OnSwitchChapter>(this);
  EventManager::Unsubscribe<&ApplicationController::OnRestartApplication>(this);
  EventManager::Unsubscribe<&ApplicationController::OnFatalError>(this);
  EventManager::Unsubscribe<&ApplicationController::OnProgressNotSaved>(this);
  EventManager::Unsubscribe<&ApplicationController::OnSyncApplicationLoadingTime>(this);
  EventManager::Unsubscribe<&ApplicationController::OnSyncLoadedChapter>(this);
}

void ApplicationController::OnDestroy() {
  // The flows go first, so that no queued command outlives the cache and the clocks released
  // below.
  executor_.Dispose();
  if (globaleCache_) globaleCache_->Dispose();
  if (globalTimer_) globalTimer_->Dispose();
}

// Queues the first flow, then what has to wait for the main menu: the milestone, the social login,
// the loading time and the update prompt.
void ApplicationController::Start() {
  executor_.AddCommand(CmdMilestoneComplete::CustomEvent("application_started"));
  RestartApplication(WindowID::None, false, true);
  executor_.AddCommand(CmdMilestoneComplete::CustomEvent("main_menu_opened"));
  // Queued behind the loading flow, so the stored time covers the span from engine start until the
  // menu is open. Until this runs, ApplicationLoadingTime() returns 0.
  executor_.AddCommand(Action([this] {
    socialServices_ = std::make_unique<SocialServicesController>();
    socialServices_->TryLoginOnStartup();
    applicationLoadingTime_ = static_cast<float>(platform::Time::realtimeSinceStartup);
    EventManager::Broadcast(EvTrackPointInGame{
        PointsInGame::timeElapLoad(), static_cast<float>(platform::Time::realtimeSinceStartup)});
  }));
  auto prompt = std::make_unique<CmdSequence>();
  // Stored before the window opens, so the prompt counts as shown however the player leaves it.
  prompt->AddCommand(Action([] { SetWasUpdateAvaialbleWasShown(true); }));
  prompt->AddCommand(CmdWindow::ShowWithContextOf<AppUpdateInfo>(
      WindowID::AppUpdateAvailable,
      [] {
        const GameConfig& config = GameConfigController::Current().GetConfig();
        return AppUpdateInfo{config.isUpdateRequired, config.androidStoreUrl};
      },
      true));
  // The condition is handed over as a function, not as a result worked out while Start is still
  // queuing.
  executor_.AddCommand(std::make_unique<CmdIF>(
      std::make_shared<ConditionFunc>([this] { return NeedShowUpdateWindow(); }),
      std::move(prompt), nullptr));
}

// An optional update prompts once per version, a required one on every start. Available, already
// shown and not required gives false; required gives true whatever the flag says.
bool ApplicationController::NeedShowUpdateWindow() const {
  const GameConfig& config = gameConfig_->GetConfig();
  return (config.isUpdateAvailable && !WasUpdateAvaialbleWasShown()) || config.isUpdateRequired;
}

void ApplicationController::Update() {
  // Declared first so that it closes last, after everything the frame triggers below. The handlers
  // that change the queue open one in the same way.
  RetireScope scope;
  // Answers of the network arrive here, on the main thread, at the top of the frame.
  platform::HttpClient::PumpCurrent();
  // Both pumps run before EvUpdate, so listeners see this frame's answers and pictures without
  // waiting for the next frame.
  platform::PictureDecoder::PumpCurrent();
  EventManager::Broadcast(EvUpdate{});
  BroadcastBackKeyOnRelease();
}

void ApplicationController::FixedUpdate() {
  RetireScope scope;
  EventManager::Broadcast(EvFixedUpdate{});
}

// Opens a loading flow and must be paired with CreateLoadingCompleteCmd, which gives back the
// locks taken here. Input is locked before the fader starts, so the player cannot act during its
// animation, and scenes are unloaded only once the loading view is up.
CommandPtr ApplicationController::CreateLoadingStartCmd(LoadingView& view, float progressStart,
                                                        float progressEnd) {
  auto sequence = std::make_unique<CmdSequence>();
  sequence->AddCommand(CmdEvent::Broadcast(EvToggleGameTimer{true, true}));
  sequence->AddCommand(CmdToggleMode::LockInput());
  sequence->AddCommand(CmdToggleMode::LockButtonBack());
  sequence->AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::ScreenFader));
  sequence->AddCommand(SetLoadingViewActive(view, true));
  sequence->AddCommand(CreateUnloadAdditiveScenesCmd(view, progressStart, progressEnd));
  // Whatever the unloaded scenes left behind, each lock is now held exactly once.
  sequence->AddCommand(CmdResetMode::LockInput());
  // Say an unloaded scene left the input lock held once: with the one taken above it is held
  // twice. The reset brings it to none and the next lock to one, which the single unlock of the
  // closing sequence releases.
  sequence->AddCommand(CmdResetMode::LockButtonBack());
  sequence->AddCommand(CmdToggleMode::LockInput());
  sequence->AddCommand(CmdToggleMode::LockButtonBack());
  return sequence;
}

// Undoes the opening sequence: the view is hidden while the fader still covers the screen, and
// input returns only after the fader's command. Each lock is released once, matching the one hold
// left by CreateLoadingStartCmd.
CommandPtr ApplicationController::CreateLoadingCompleteCmd(LoadingView& view) {
  auto sequence = std::make_unique<CmdSequence>();
  sequence->AddCommand(SetLoadingViewActive(view, false));
  sequence->AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::ScreenFader));
  sequence->AddCommand(CmdToggleMode::UnlockInput());
  sequence->AddCommand(CmdToggleMode::UnlockButtonBack());
  return sequence;
}

CommandPtr ApplicationController::CreateUnloadAdditiveScenesCmd(LoadingView& view,
                                                                float progressStart,
                                                                float progressEnd) {
  return std::make_unique<CmdUnloadAdditiveScenes>(view, progressStart, progressEnd);
}

CommandPtr ApplicationController::CreateMainMenuLoadCmd(LoadingView& view, float progressStart,
                                                        float progressEnd) {
  // Always the built-in scene, whatever bundle the configuration names for it.
  return std::make_unique<CmdLoadSceneOperation>(SCENE_NAME_MAIN_MENU, LoadSceneMode::Additive,
                                                 view, progressStart, progressEnd, false);
}

// Chooses between the scene built into the game and one from an asset bundle. The choice is made
// when the flow is queued, not when the command runs. The custom label is used only for a bundle.
CommandPtr ApplicationController::CreateLoadSceneCmd(const std::string& sceneName,
                                                     bool useEmbeddedScene, float progressStart,
                                                     float progressEnd,
                                                     const std::string& customLoadingLabel) {
  // Dereferenced without a check, so callers must have made sure that the view exists, as
  // ScheduleGameSceneLoading does.
  LoadingView& view = *loadingView_.Get();
  // Bundles are looked up under the lower-case scene name: a scene "MainMenu" would be searched
  // for as "mainmenu". The scene itself keeps its original spelling.
  const std::string bundleName = LowerCase(sceneName);
  const AssetBundleDesc* entry = gameConfig_->GetConfig().FindBundleDesc(bundleName);
  if (!entry || useEmbeddedScene || entry->CurrentPlatformUrl().empty()) {
    return std::make_unique<CmdLoadSceneOperation>(sceneName, LoadSceneMode::Additive, view,
                                                   progressStart, progressEnd, false);
  }
  return std::make_unique<CmdLoadSceneFromAssetBundleOperation>(
      sceneName, bundleName, entry->CurrentPlatformUrl(), view, progressStart, progressEnd,
      customLoadingLabel);
}

// Replaces whatever is queued with a flow back to the main menu. A data reset comes before the
// service's restart, and the first start skips that restart but still waits for the service to
// initialize. The bar runs from 0.25 to 0.3 for unloading and from 0.3 to 1 for the menu.
void ApplicationController::RestartApplication(WindowID windowIdOnLoadingComplete, bool dataReset,
                                               bool firstStart) {
  platform::WeakRef<NimbrelSDKController> sdk(
      platform::FindObjectOfType<NimbrelSDKController>(false));
  LogUtils::LogInfoFormat("ApplicationController.Restart application. ResetData {0}", dataReset);
  // Done before the view is checked, so the old flow is dropped even when no new one can be built.
  executor_.ClearCommands();
  LoadingView* view = loadingView_.Get();
  if (!view) {
    LogUtils::LogError("ApplicationController.Restart: the loading view is gone");
    return;
  }
  executor_.AddCommand(CreateLoadingStartCmd(*view, 0.25f, 0.3f));
  if (!sdk) {
    LogUtils::LogError(
        "ApplicationController.Restart: no NimbrelSDKController loaded; the publishing "
        "service's steps are skipped");
  } else {
    if (dataReset) {
      executor_.AddCommand(Action([sdk] {
        if (NimbrelSDKController* c = sdk.Get()) c->ResetData();
      }));
    }
    if (!firstStart) {
      executor_.AddCommand(Action([sdk] {
        if (NimbrelSDKController* c = sdk.Get()) c->Restart();
      }));
    }
  }
  // Loads the menu while the service initializes; the loading view is taken down only after both
  // are done.
  auto loading = std::make_unique<CmdParallel>();
  loading->AddCommand(CreateMainMenuLoadCmd(*view, 0.3f, 1.f));
  if (sdk) loading->AddCommand(std::make_unique<CmdWaitNimbrelSdkInitialized>());
  executor_.AddCommand(std::move(loading));
  executor_.AddCommand(CreateLoadingCompleteCmd(*view));
  // Queued after the closing sequence, so the window opens with the fader hidden and the locks
  // released.
  if (windowIdOnLoadingComplete != WindowID::None) {
    executor_.AddCommand(CmdWindow::Show(windowIdOnLoadingComplete, true));
  }
}

void ApplicationController::OnRestartApplication(const EvRestartApplication& ev) {
  RetireScope scope;
  // Not a first start, so the publishing service is restarted too if its controller was found.
  RestartApplication(ev.windowIdOnLoadingComplete, ev.withDataReset, false);
}

void ApplicationController::OnSyncApplicationLoadingTime(SyncApplicationLoadingTime& ev) {
  ev.value = applicationLoadingTime_;
}

void ApplicationController::OnSwitchChapter(const EvSwitchChapter& ev) {
  RetireScope scope;
  ScheduleGameSceneLoading(ev.caseId, ev.chapterId);
}

void ApplicationController::OnSwitchToLastLoadedScene(const EvLoadLastPlayedStoryScene&) {
  RetireScope scope;
  LoadLastPlayedStoryScene();
}

// Gives CaseId::RUV and index 0 until a chapter flow has stored its own values. Going back to the
// main menu leaves the last chapter in place.
void ApplicationController::OnSyncLoadedChapter(SyncLoadedChapter& ev) {
  ev.caseId = loadedCaseId_;
  ev.chapterIndex = loadedChaperIndex_;
}

void ApplicationController::LoadLastPlayedStoryScene() {
  SyncLastLoadedStoryScene request;
  EventManager::SyncBroadcast(request);
  // With no case recorded the tutorial-coded case TUT is loaded, with the chapter id taken from
  // the request unchanged.
  const CaseId caseId = request.caseId == CaseId::None ? CaseId::TUT : request.caseId;
  ScheduleGameSceneLoading(caseId, request.chapterId);
}

// Appends a chapter flow without clearing the queue, so a second switch waits for the first and
// then unloads its scenes. The slices are 0 to 0.1 for unloading, 0.1 to 0.35 for levels, 0.35 to
// 0.5 for the game scene, 0.5 to 0.55 for a trail and 0.55 to 1 for the location. Without a trail
// the bar skips from 0.5 to 0.55.
void ApplicationController::ScheduleGameSceneLoading(CaseId caseId, int32_t chapterIndex) {
  LoadingView* view = loadingView_.Get();
  if (!view) {
    LogUtils::LogError("ApplicationController.ScheduleGameSceneLoading: the loading view is gone");
    return;
  }
  executor_.AddCommand(std::make_unique<CmdLogMessage>(
      Format("Start load game scene case {0} {1}", caseId, chapterIndex)));
  executor_.AddCommand(CmdMilestoneComplete::LoadGameSceneStarted(caseId, chapterIndex));
  executor_.AddCommand(CreateLoadingStartCmd(*view, 0.f, 0.1f));
  const GameConfig& config = gameConfig_->GetConfig();
  const ChapterDesc* chapter = config.FindChapterDesc(caseId, chapterIndex);
  const CaseDesc* caseDesc = config.FindCaseDesc(caseId);
  if (chapter && caseDesc) {
    // Set as a step of the flow, after the old scenes are unloaded and before the new ones load,
    // so objects in the new scenes that ask for the chapter get the right one.
    executor_.AddCommand(Action([this, caseId, chapterIndex] {
      loadedCaseId_ = caseId;
      loadedChaperIndex_ = chapterIndex;
    }));
    const ContentLoaderSettings& loader = config.loaderSettings;
    executor_.AddCommand(CreateLoadSceneCmd(chapter->levelsScene, chapter->useEmbeddedLevelsScene,
                                            0.1f, 0.35f, loader.levelsLoadingLabel));
    // A trail plays in the game scene with the trail's own parts added on top.
    executor_.AddCommand(CreateLoadSceneCmd(loader.gameSceneName, true, 0.35f, 0.5f, ""));
    if (caseDesc->isChallengeTrail) {
      executor_.AddCommand(
          CreateLoadSceneCmd(loader.challengeTrailsSceneName, true, 0.5f, 0.55f, ""));
    }
    executor_.AddCommand(CreateLoadSceneCmd(chapter->locationScene,
                                            chapter->useEmbeddedLocationScene, 0.55f, 1.f,
                                            loader.locationLoadingLabel));
    executor_.AddCommand(CmdMilestoneComplete::LoadGameSceneCompleted(caseId, chapterIndex));
    // The game is told to start once all its scenes have loaded, while the loading view is still
    // up.
    executor_.AddCommand(CmdEvent::Broadcast(EvStartGame{}));
  } else {
    platform::Log::Error(
        Format("Chapter desc not found for case {0} chapter {1}", caseId, chapterIndex));
    // Rather than an empty screen, the player is taken back to the main menu.
    executor_.AddCommand(CreateMainMenuLoadCmd(*view, 0.1f, 1.f));
  }
  // Shared by both branches, so the locks are released and the view hidden even when the chapter
  // was not found.
  executor_.AddCommand(CreateLoadingCompleteCmd(*view));
}

void ApplicationController::OnProgressNotSaved(const EvProgressNotSaved&) {
  // As for a lost connection: the Error window, whose retry starts the game again.
  OnFatalError(EvFatalErrorHappened{ErrorCode::GameStateNotSaved});
}

// Abandons every queued flow and shows the Error window with the code.
void ApplicationController::OnFatalError(const EvFatalErrorHappened& ev) {
  RetireScope scope;
  LogUtils::LogErrorFormat("ApplicationController.FatalErrorHappened: {0}", ev.code);
  executor_.ClearCommands();
  // A cleared flow may have taken the locks, and its unlocking steps are now gone. Without these
  // resets the player could not use the window.
  executor_.AddCommand(CmdResetMode::LockButtonBack());
  executor_.AddCommand(CmdResetMode::LockInput());
  executor_.AddCommand(CmdWindow::Show<ErrorCode>(WindowID::Error, ev.code, true));
}

}  // namespace tc
