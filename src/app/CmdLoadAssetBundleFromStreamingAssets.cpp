/*
 * Loads a scene out of a shipped bundle as a small state machine. Execute starts a routine on the
 * loading view; CheckLoadingProgress then moves the shared Load from Start through Bundle and
 * Scene to Done, falling through when a phase has nothing to wait for. A failed phase goes to Done
 * as well, but broadcasts an error instead of completing.
 */
#include "app/CmdLoadAssetBundleFromStreamingAssets.h"

#include "events/EventManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"

namespace tc {

CmdLoadAssetBundleFromStreamingAssets::CmdLoadAssetBundleFromStreamingAssets(
    std::string sceneName, std::string bundleName, LoadingView& view, float progressStart,
    float progressEnd)
    : load_(std::make_shared<Load>()) {
  load_->sceneName = std::move(sceneName);
  load_->bundleName = std::move(bundleName);
  load_->view = &view;
  load_->progressStart = progressStart;
  load_->progressEnd = progressEnd;
}

// A routine still running must not report to an executor that no longer runs this command.
CmdLoadAssetBundleFromStreamingAssets::~CmdLoadAssetBundleFromStreamingAssets() {
  load_->executorOrNull = nullptr;
}

std::string CmdLoadAssetBundleFromStreamingAssets::GetBundlePathForLoadFromFile(
    std::string_view relativePath) {
  return std::string(platform::AssetBundle::kShippedFolder) + "/" + std::string(relativePath);
}

void CmdLoadAssetBundleFromStreamingAssets::Execute(Executor& executor) {
  load_->executorOrNull = &executor;
  LoadingView* view = load_->view.Get();
  if (!view) {
    LogUtils::LogError("CmdLoadAssetBundleFromStreamingAssets: the loading view is gone");
    return;
  }
  // The lambda holds its own shared_ptr, so the Load lives on while the routine needs it;
  // capturing this would dangle once the executor frees the command.
  view->StartRoutine([load = load_] { return CheckLoadingProgress(*load); });
}

bool CmdLoadAssetBundleFromStreamingAssets::CheckLoadingProgress(Load& load) {
  // Completing may dispose and free the command; the routine holds only the shared state.
  RetireScope scope;
  // For a share from 0.2 to 0.6 the span is 0.4: a bundle half read reports 0.2 + 0.5 * 0.4 * 0.5
  // = 0.3, and the scene phase with the bundle's progress at 1 reports 0.2 + 0.2 + 0.2 = 0.6.
  const float span = load.progressEnd - load.progressStart;
  switch (load.phase) {
    case Phase::Start: {
      const std::string path = GetBundlePathForLoadFromFile(load.bundleName);
      LogUtils::LogInfoFormat("CmdLoadAssetBundleFromStreamingAssets: Load asset from file {0}",
                              path);
      load.bundleRequest = platform::AssetBundle::LoadFromFileAsync(path);
      if (!load.bundleRequest) {
        return Fail(load,
                    Format("CmdLoadAssetBundleFromStreamingAssets: Asset bundle was not created {0}",
                           load.bundleName),
                    ErrorCode::BundleLoadingFromStreamingAssetsWasNotStarted);
      }
      load.bundleRequest->SetAllowSceneActivation(true);
      LogUtils::LogInfoFormat("CmdLoadAssetBundleFromStreamingAssets: Bundle loading started {0}",
                              load.bundleName);
      load.phase = Phase::Bundle;
      [[fallthrough]];
    }
    case Phase::Bundle: {
      // A request that is already done skips the report and starts the scene in this same step.
      if (!load.bundleRequest->IsDone()) {
        Report(load, load.progressStart + load.bundleRequest->Progress() * span * 0.5f);
        return true;
      }
      LogUtils::LogInfoFormat("CmdLoadAssetBundleFromStreamingAssets: Scene loading started {0}",
                              load.bundleName);
      const platform::AssetBundle* bundle = load.bundleRequest->Bundle();
      // The null test must come first: a request can be done without having produced a bundle.
      if (!bundle || !bundle->IsStreamedSceneAssetBundle()) {
        return Fail(load,
                    Format("CmdLoadAssetBundleFromStreamingAssets: Asset bundle is not streamed "
                           "scene or was not loaded {0}",
                           load.bundleName),
                    ErrorCode::BundleIsNotStreamedScene);
      }
      load.sceneOperation =
          platform::SceneManager::LoadSceneAsync(load.sceneName, platform::LoadSceneMode::Additive);
      if (!load.sceneOperation) {
        return Fail(load,
                    Format("CmdLoadAssetBundleFromStreamingAssets: Error during loading {0} scene",
                           load.sceneName),
                    ErrorCode::BundleIsNotStreamedScene);
      }
      load.sceneOperation->SetAllowSceneActivation(true);
      load.phase = Phase::Scene;
      [[fallthrough]];
    }
    case Phase::Scene:
      if (!load.sceneOperation->IsDone()) {
        // The bundle is read, so its progress is whole: the bar shows the end.
        Report(load, load.progressStart + 0.5f * span +
                         load.bundleRequest->Progress() * 0.5f * span);
        return true;
      }
      // The scene keeps its objects; the bundle itself is let go.
      load.bundleRequest.reset();
      load.sceneOperation.reset();
      platform::SceneManager::UnloadUnusedAssets();
      LogUtils::LogInfoFormat("CmdLoadAssetBundleFromStreamingAssets: Scene loading completed {0}",
                              load.bundleName);
      // Done is set before the executor is told, because that call may dispose the command while
      // this step is still on the stack.
      load.phase = Phase::Done;
      MarkCompleted(load);
      return false;
    case Phase::Done:
      return false;
  }
  return false;
}

void CmdLoadAssetBundleFromStreamingAssets::Report(Load& load, float progress) {
  // The view is looked up anew for each report, and a report without a view is dropped.
  if (LoadingView* view = load.view.Get()) view->OnProgressChanged(progress, {}, 0.f);
}

// Ends the load with completed still false and without calling the executor. The false return is
// handed on by CheckLoadingProgress and ends the routine.
bool CmdLoadAssetBundleFromStreamingAssets::Fail(Load& load, std::string_view logLine,
                                                 ErrorCode code) {
  platform::Log::Error(logLine);
  load.phase = Phase::Done;
  EventManager::Broadcast(EvFatalErrorHappened{code});
  return false;
}

void CmdLoadAssetBundleFromStreamingAssets::MarkCompleted(Load& load) {
  load.completed = true;
  // Null once the command is disposed or destroyed; a load that outlives its command finishes here
  // silently.
  if (load.executorOrNull) load.executorOrNull->ValidateCompletion();
}

}  // namespace tc
