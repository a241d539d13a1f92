#pragma once

#include <memory>
#include <string>

#include "app/CmdAsynOperationBase.h"
#include "app/NimbrelSdkEvents.h"
#include "platform/engine/Scene.h"

namespace tc {

// Loads a built-in scene. With waitNimbrelSDKInitialization the scene loads but is not
// activated until the publishing SDK's start-up gate is open. Disposed before the scene has
// arrived, the load is called off, so a flow abandoned by a restart leaves no scene behind.
class CmdLoadSceneOperation : public CmdAsynOperationBase {
 public:
  CmdLoadSceneOperation(std::string sceneName, platform::LoadSceneMode mode, LoadingView& view,
                        float progressStart, float progressEnd,
                        bool waitNimbrelSDKInitialization = false);
  ~CmdLoadSceneOperation() override;

  void Dispose() override;

 protected:
  std::shared_ptr<platform::AsyncOperation> CreateOperation() override;
  bool ReadyToComplete() const override;

 private:
  bool NeedWaitSdkInitialization() const;
  void OnNimbrelSDKInitialized(const EvNimbrelSdkInitialized&);

  std::string sceneName_;
  platform::LoadSceneMode mode_;
  bool waitNimbrelSDKInitialization_;
  std::shared_ptr<platform::AsyncOperation> operationOrNull_;
};

// Unloads a loaded scene.
class CmdUnloadSceneOperation : public CmdAsynOperationBase {
 public:
  CmdUnloadSceneOperation(std::string sceneName, LoadingView& view, float progressStart,
                          float progressEnd);

 protected:
  std::shared_ptr<platform::AsyncOperation> CreateOperation() override;

 private:
  std::string sceneName_;
};

// Releases the assets nothing uses any more.
class CmdUnloadUnusedAssets : public CmdAsynOperationBase {
 public:
  CmdUnloadUnusedAssets(LoadingView& view, float progressStart, float progressEnd);

 protected:
  std::shared_ptr<platform::AsyncOperation> CreateOperation() override;
};

}  // namespace tc
