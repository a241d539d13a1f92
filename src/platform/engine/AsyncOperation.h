#pragma once

#include <functional>
#include <memory>

namespace tc::platform {

// Something the engine does over several frames: a scene load or unload, a release of assets.
// Callers poll it once per frame; the engine advances it at the start of each frame.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;

  // 0 to 1. A scene load waiting for activation stays at 0.9.
  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }

  // While false, a scene load stays short of done; once true the scene is activated.
  bool AllowSceneActivation() const { return allowSceneActivation_; }
  void SetAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }

  // Stops work that has not taken effect yet: a scene load that has not arrived is dropped
  // without waking anything in it. False when there was nothing left to stop.
  virtual bool Cancel() { return false; }
  bool Cancelled() const { return cancelled_; }

  // The handle of the scene a finished load brought in (see Scene); 0 for anything else.
  int SceneHandle() const { return sceneHandle_; }

 protected:
  void SetProgress(float progress) { progress_ = progress; }
  void Finish() {
    progress_ = 1.f;
    done_ = true;
  }
  void MarkCancelled() { cancelled_ = true; }
  void SetSceneHandle(int handle) { sceneHandle_ = handle; }

 private:
  float progress_ = 0.f;
  bool done_ = false;
  bool allowSceneActivation_ = true;
  bool cancelled_ = false;
  int sceneHandle_ = 0;
};

// An operation whose owner drives it by hand: stand-ins for downloads, and tests.
class ManualOperation : public AsyncOperation {
 public:
  using AsyncOperation::Finish;
  using AsyncOperation::SetProgress;
};

}  // namespace tc::platform
