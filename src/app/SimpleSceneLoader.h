#pragma once

#include <string>

#include "app/LoadingView.h"
#include "platform/engine/Component.h"
#include "platform/engine/Scene.h"
#include "platform/engine/WeakRef.h"
#include "runtime/Executor.h"

namespace tc {

// Loads one scene, once, reporting to the LoadingView on its own object: on start when
// loadOnStart is set, or when StartLoading is called (data can bind it to an event).
class SimpleSceneLoader : public platform::Component {
 public:
  bool loadOnStart = false;
  std::string sceneName;
  platform::LoadSceneMode mode = platform::LoadSceneMode::Single;
  bool waitNimbrelSDKInitialization = false;
  float progressStart = 0.f;
  float progressEnd = 1.f;

  void StartLoading();
  bool LoadingStarted() const { return loadingStarted_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void Start() override;

 private:
  Executor executor_{"SimpleSceneLoader"};
  platform::WeakRef<LoadingView> view_;
  bool loadingStarted_ = false;
};

// Makes the scene holding its object the active one when it starts.
class ActiveSceneController : public platform::Component {
 protected:
  void Start() override;
};

}  // namespace tc
