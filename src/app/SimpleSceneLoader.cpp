/*
 * Queues one scene load on the component's own executor, with its progress going to the
 * LoadingView found beside it in Awake. Start shows the opening progress before it may begin the
 * load, and further calls of StartLoading queue nothing.
 */
#include "app/SimpleSceneLoader.h"

#include <memory>

#include "app/CmdLoadSceneOperation.h"
#include "platform/engine/Archive.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace tc {

void SimpleSceneLoader::Serialize(platform::Archive& a) {
  a.Field("loadOnStart", loadOnStart)
      .Field("sceneName", sceneName)
      .Field("mode", mode)
      .Field("waitNimbrelSDKInitialization", waitNimbrelSDKInitialization)
      .Field("progressStart", progressStart)
      .Field("progressEnd", progressEnd);
}

// Start and StartLoading both depend on this reference; while it is empty they log an error and
// load nothing.
void SimpleSceneLoader::Awake() { view_ = GetComponent<LoadingView>(); }

void SimpleSceneLoader::Start() {
  LoadingView* view = view_.Get();
  if (!view) {
    platform::Log::Error("SimpleSceneLoader on \"" + GetGameObject().Name() +
                         "\": no LoadingView on the same object");
    return;
  }
  view->OnProgressChanged(progressStart, {}, 0.f);
  if (loadOnStart) StartLoading();
}

void SimpleSceneLoader::StartLoading() {
  if (loadingStarted_) return;
  LoadingView* view = view_.Get();
  if (!view) {
    platform::Log::Error("SimpleSceneLoader on \"" + GetGameObject().Name() +
                         "\": no LoadingView on the same object");
    return;
  }
  // Set only once a view is at hand, so a call that failed for lack of one can be repeated.
  loadingStarted_ = true;
  executor_.AddCommand(std::make_unique<CmdLoadSceneOperation>(
      sceneName, mode, *view, progressStart, progressEnd, waitNimbrelSDKInitialization));
}

void ActiveSceneController::Start() {
  platform::SceneManager::SetActiveScene(GetGameObject().GetScene());
}

}  // namespace tc
