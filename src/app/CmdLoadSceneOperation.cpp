/*
 * Puts scene loading, scene unloading and asset clean-up on CmdAsynOperationBase, which runs the
 * routine and the completion; the latter two just supply the operation. CmdLoadSceneOperation also
 * holds back scene activation: the gate is asked when the load is created and again on the SDK
 * event, and ReadyToComplete keeps the base waiting until activation is allowed.
 */
#include "app/CmdLoadSceneOperation.h"

#include "events/EventManager.h"
#include "runtime/LogUtils.h"

namespace tc {

CmdLoadSceneOperation::CmdLoadSceneOperation(std::string sceneName, platform::LoadSceneMode mode,
                                             LoadingView& view, float progressStart,
                                             float progressEnd, bool waitNimbrelSDKInitialization)
    : CmdAsynOperationBase(view, progressStart, progressEnd),
      sceneName_(std::move(sceneName)),
      mode_(mode),
      waitNimbrelSDKInitialization_(waitNimbrelSDKInitialization) {
  // Subscribed before Execute, so the event may come with no operation yet; the handler then does
  // nothing and CreateOperation asks the gate itself.
  EventManager::Subscribe<&CmdLoadSceneOperation::OnNimbrelSDKInitialized>(this);
}

CmdLoadSceneOperation::~CmdLoadSceneOperation() {
  EventManager::Unsubscribe<&CmdLoadSceneOperation::OnNimbrelSDKInitialized>(this);
}

std::shared_ptr<platform::AsyncOperation> CmdLoadSceneOperation::CreateOperation() {
  LogUtils::LogInfoFormat("CmdLoadSceneOperation. Create operation {0} {1}", sceneName_, mode_);
  operationOrNull_ = platform::SceneManager::LoadSceneAsync(sceneName_, mode_);
  if (operationOrNull_) operationOrNull_->SetAllowSceneActivation(!NeedWaitSdkInitialization());
  return operationOrNull_;
}

bool CmdLoadSceneOperation::NeedWaitSdkInitialization() const {
  if (!waitNimbrelSDKInitialization_) return false;
  // The question goes out as an event, and the answer is read from the same object once
  // SyncBroadcast returns.
  SyncNimbrelSdkInitilized request;
  EventManager::SyncBroadcast(request);
  return !request.initialized;
}

void CmdLoadSceneOperation::OnNimbrelSDKInitialized(const EvNimbrelSdkInitialized&) {
  // The gate is asked again rather than taken from the notification.
  if (operationOrNull_) operationOrNull_->SetAllowSceneActivation(!NeedWaitSdkInitialization());
}

bool CmdLoadSceneOperation::ReadyToComplete() const {
  return operationOrNull_ && operationOrNull_->AllowSceneActivation();
}

void CmdLoadSceneOperation::Dispose() {
  // Unsubscribing first keeps a late SDK event from activating a scene whose flow is gone; the
  // destructor covers a command that was not disposed.
  EventManager::Unsubscribe<&CmdLoadSceneOperation::OnNimbrelSDKInitialized>(this);
  CmdAsynOperationBase::Dispose();
  // A completed load leaves its scene in place.
  if (!operationOrNull_ || Completed()) return;
  // The flow is abandoned: the scene must not turn up later, or stay when it has just come.
  if (operationOrNull_->Cancel()) {
    LogUtils::LogInfoFormat("CmdLoadSceneOperation. Load of {0} called off", sceneName_);
  } else if (operationOrNull_->IsDone()) {
    const platform::Scene arrived(operationOrNull_->SceneHandle());
    if (arrived.IsLoaded() && platform::SceneManager::UnloadSceneAsync(arrived)) {
      LogUtils::LogInfoFormat("CmdLoadSceneOperation. Unloading {0}: its flow is gone", sceneName_);
    }
  }
}

CmdUnloadSceneOperation::CmdUnloadSceneOperation(std::string sceneName, LoadingView& view,
                                                 float progressStart, float progressEnd)
    : CmdAsynOperationBase(view, progressStart, progressEnd), sceneName_(std::move(sceneName)) {}

std::shared_ptr<platform::AsyncOperation> CmdUnloadSceneOperation::CreateOperation() {
  LogUtils::LogInfoFormat("CmdUnloadSceneOperation. Create operation {0}", sceneName_);
  // When no operation comes back, the base logs it and completes the command at once, so the flow
  // is not held up.
  return platform::SceneManager::UnloadSceneAsync(sceneName_);
}

CmdUnloadUnusedAssets::CmdUnloadUnusedAssets(LoadingView& view, float progressStart,
                                             float progressEnd)
    : CmdAsynOperationBase(view, progressStart, progressEnd) {}

std::shared_ptr<platform::AsyncOperation> CmdUnloadUnusedAssets::CreateOperation() {
  return platform::SceneManager::UnloadUnusedAssets();
}

}  // namespace tc
