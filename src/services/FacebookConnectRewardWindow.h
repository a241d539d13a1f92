#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "ui/Window.h"

namespace tc {

class BezierTrajectory;

// The connect reward: the collect button grants it for real at once, flies the effect from the
// window to the coins bar, and lets the shown balance catch up when the effect has ended.
class FacebookConnectRewardWindow : public Window {
 public:
  FacebookConnectRewardWindow();
  ~FacebookConnectRewardWindow() override;
  // A prepared object with a particle effect and an FxAutoDestroyer, drawn as a UI object.
  platform::TemplateRef effectTemplate;
  platform::ObjectRef transformEffectStart;
  int32_t transformEffectTime = 800;  // flight in milliseconds

  void CollectRewardAndClose();
  bool Collecting() const { return collecting_; }
  // The flying effect while it lives.
  platform::GameObject* EffectOrNull() const { return effect_.Get(); }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnDestroy() override;

 private:
  void OnEffectFinished();
  // The shown balance catches up and the locks go, once.
  void FinishCollecting();

  std::unique_ptr<BezierTrajectory> trajectoryOrNull_;
  platform::WeakRef<platform::GameObject> effect_;
  bool collecting_ = false;
};

}  // namespace tc
