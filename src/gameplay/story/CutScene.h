#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gameplay/story/CameraMotionController.h"
#include "gameplay/story/Dialog.h"
#include "gameplay/story/StoryEvents.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Animator.h"
#include "platform/present/ImageEffects.h"
#include "runtime/ConditionBase.h"
#include "runtime/Executor.h"
#include "ui/UIGroup.h"
#include "ui/WindowID.h"

namespace tc {

// The steps of a cut scene sit on the states of its animator: each does one thing and then
// promotes the animation, which lets the state machine take its next transition.
class CutSceneStateBase : public platform::StateMachineBehaviour {
 public:
  std::string promotionIdx;  // an int parameter raised by one
  std::string trigger;

  // At most once in the behaviour's life.
  void PromoteAnimation(platform::Animator& animator);
  bool Promoted() const { return promoted_; }
  void Serialize(platform::Archive& a) override;

 private:
  bool promoted_ = false;
};

// A step that queues commands on its own executor and promotes when they are done.
class CutSceneQueuedStep : public CutSceneStateBase {
 public:
  ~CutSceneQueuedStep() override;
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;

 protected:
  explicit CutSceneQueuedStep(const char* name) : executor_(name) {}
  virtual void Queue(Executor& executor) = 0;

 private:
  Executor executor_;
};

class CutSceneDialog : public CutSceneQueuedStep {
 public:
  DialogDesc cfg;
  CutSceneDialog() : CutSceneQueuedStep("CutSceneDialog") {}
  void Serialize(platform::Archive& a) override;

 protected:
  void Queue(Executor& executor) override;
};

class CutSceneMoveCamera : public CutSceneQueuedStep {
 public:
  CameraMotionDesc cameraMotionDesc;
  CutSceneMoveCamera() : CutSceneQueuedStep("CutSceneMoveCamera") {}
  void Serialize(platform::Archive& a) override;

 protected:
  void Queue(Executor& executor) override;
};

class CutScenePause : public CutSceneQueuedStep {
 public:
  int32_t pauseInMS = 0;
  CutScenePause() : CutSceneQueuedStep("CutScenePause") {}
  void Serialize(platform::Archive& a) override;

 protected:
  void Queue(Executor& executor) override;
};

class CutSceneShowWindow : public CutSceneQueuedStep {
 public:
  WindowID windowId = WindowID::TapToContinue;
  CutSceneShowWindow() : CutSceneQueuedStep("CutSceneShowWindow") {}
  void Serialize(platform::Archive& a) override;

 protected:
  void Queue(Executor& executor) override;
};

class CutSceneToggleUI : public CutSceneQueuedStep {
 public:
  UIGroup id = UIGroup::None;
  bool visible = false;
  CutSceneToggleUI() : CutSceneQueuedStep("CutSceneToggleUI") {}
  void Serialize(platform::Archive& a) override;

 protected:
  void Queue(Executor& executor) override;
};

class CutSceneWaitCondition : public CutSceneQueuedStep {
 public:
  ConditionDescs conditions;
  std::string expression = "A";
  CutSceneWaitCondition() : CutSceneQueuedStep("CutSceneWaitCondition") {}
  void Serialize(platform::Archive& a) override;

 protected:
  void Queue(Executor& executor) override;
};

class CutSceneEventBroadcaster : public CutSceneStateBase {
 public:
  CutSceneEvent eventId = CutSceneEvent::None;
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;
};

class CutSceneEventListener : public CutSceneStateBase {
 public:
  CutSceneEvent eventId = CutSceneEvent::None;
  ~CutSceneEventListener() override;
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;

 private:
  void OnCutSceneEvent(const EvCutSceneEvent& ev);
  void Unsubscribe();
  platform::WeakRef<platform::Animator> animator_;
  bool subscribed_ = false;
};

class CutSceneSetupCamera : public CutSceneStateBase {
 public:
  CameraMarkerDesc cameraSettings;
  float initialCameraSize = 5.12f;
  bool overrideCameraY = false;
  float cameraY = 0.f;
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;
};

class CutSceneAnimationCompleteHandler : public CutSceneStateBase {
 public:
  int32_t layerIdx = 0;  // kept for data; the state's own layer is watched
  void OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
  void OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;

 private:
  bool reported_ = false;
};

// Grades the picture: the camera's colour correction gets the channel curves and its
// saturation falls from 1 to 0 over the duration.
class CutSceneCameraColorCorrection : public CutSceneStateBase {
 public:
  platform::AnimationCurve red = platform::ColorCorrectionCurves::Identity();
  platform::AnimationCurve green = platform::ColorCorrectionCurves::Identity();
  platform::AnimationCurve blue = platform::ColorCorrectionCurves::Identity();
  float durationInSeconds = 0.f;

  ~CutSceneCameraColorCorrection() override;
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;
  float ElapsedTime() const { return elapsedTime_; }

 private:
  void Drop();
  platform::WeakRef<platform::ColorCorrectionCurves> effect_;
  float elapsedTime_ = 0.f;
};

// Ends the cut scene once its state's animation has played through.
class CutSceneCompleteHandler : public platform::StateMachineBehaviour {
 public:
  void OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
  void OnStateExit(platform::Animator&, const platform::AnimatorStateInfo&, int) override { reported_ = false; }

 private:
  bool reported_ = false;
};

void RegisterCutSceneBehaviours();

// Checks a cut scene's animator: some state of it ends the scene. Empty when sound, else why.
std::string CheckCutSceneController(const platform::AnimatorController& controller);

}  // namespace tc
