#pragma once

#include <memory>
#include <string>

#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Animator.h"
#include "platform/present/Skeleton.h"
#include "runtime/AudioEvent.h"
#include "runtime/MusicTheme.h"

namespace tc {

struct EvGamePauseStateChanged;

// Small behaviours designers put on animator states: they report the end of an animation,
// destroy objects, play effects, music and sounds, set parameters at state boundaries or at a
// point of the state, fire a trigger after a random interval, drive a skeletal animation.

// Tells the object's IAnimated component, if any.
void ReportAnimationComplete(platform::Animator& animator);

class AnimationCompleteHandler : public platform::StateMachineBehaviour {
 public:
  int layerIdx = 0;  // kept for data; the state's own layer is the one watched
  bool destroyOnComplete = false;

  void OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
  void OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
  void Serialize(platform::Archive& a) override;
  bool Reported() const { return reported_; }

 private:
  void Report(platform::Animator& a);
  bool reported_ = false;
};

class DestroyOnExit : public platform::StateMachineBehaviour {
 public:
  void OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
};

class PlayEffectOnEnter : public platform::StateMachineBehaviour {
 public:
  platform::TemplateRef effect;
  float customDuration = -1.f;

  ~PlayEffectOnEnter() override;
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;

 private:
  void DropInstance();
  platform::WeakRef<platform::GameObject> instance_;
};

class PlayMusicOnEnter : public platform::StateMachineBehaviour {
 public:
  MusicTheme id = MusicTheme::None;
  void OnStateEnter(platform::Animator&, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;
};

class PlaySoundOnEnter : public platform::StateMachineBehaviour {
 public:
  AudioEvent sound;
  void OnStateEnter(platform::Animator&, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;
};

class PlaySoundOnUpdate : public platform::StateMachineBehaviour {
 public:
  AudioEvent sound;
  int layerIndex = 0;
  float normalizedTime = 0.f;

  void OnStateEnter(platform::Animator&, const platform::AnimatorStateInfo&, int) override { played_ = false; }
  void OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
  void Serialize(platform::Archive& a) override;

 private:
  bool played_ = false;
};

// Fires after a whole number of seconds in [minDelay, maxDelay) of real time, so paused game
// clocks do not hold it.
class SetTriggerByInterval : public platform::StateMachineBehaviour {
 public:
  int minDelay = 0;
  int maxDelay = 0;
  std::string triggerName;

  void OnStateEnter(platform::Animator&, const platform::AnimatorStateInfo&, int) override;
  void OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;
  float DelayTime() const { return delayTime_; }

 private:
  double enterTime_ = 0.0;
  float delayTime_ = 0.f;
};

class UpdateBoolOnEnter : public platform::StateMachineBehaviour {
 public:
  std::string fieldName;
  bool value = false;
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;
};

class UpdateBoolOnExit : public platform::StateMachineBehaviour {
 public:
  std::string fieldName;
  bool value = false;
  void OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;
};

class UpdateBoolOnUpdate : public platform::StateMachineBehaviour {
 public:
  std::string fieldName;
  bool value = false;
  int layerIndex = 0;
  float normalizedTime = 0.f;

  void OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
  void OnStateExit(platform::Animator&, const platform::AnimatorStateInfo&, int) override { reported_ = false; }
  void Serialize(platform::Archive& a) override;

 private:
  bool reported_ = false;
};

class UpdateTriggerOnExit : public platform::StateMachineBehaviour {
 public:
  std::string TriggerName;
  bool triggered = false;
  void OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) override;
  void Serialize(platform::Archive& a) override;
};

// Plays a skeletal animation for as long as its state is active; the hero states build on it.
class SkeletonAnimationBehavior : public platform::StateMachineBehaviour {
 public:
  std::string animationClip;
  int layer = 0;
  float timeScale = 1.f;
  float normalizedTime = 0.f;
  float exitTime = 1.f;
  bool loop = false;
  float delay = 0.f;
  bool reportAnimationCompleteOnExit = false;
  std::string triggerOnComplete;

  ~SkeletonAnimationBehavior() override;
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
  void OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
  void OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
  void Serialize(platform::Archive& a) override;

  const platform::TrackEntryPtr& Entry() const { return entry_; }

 private:
  platform::AnimationState* stateOrNull_ = nullptr;
  platform::WeakRef<platform::Component> stateOwner_;
  platform::TrackEntryPtr entry_;
  // Cleared on exit: the start listener of an earlier entry then does nothing.
  std::shared_ptr<SkeletonAnimationBehavior*> listening_;
};

// Freezes the animator of its object while the choreography clock is paused.
class AnimatorPauseHandler : public platform::Component {
 public:

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnGamePauseStateChanged(const EvGamePauseStateChanged& ev);
};

void RegisterAnimatorBehaviours();

}  // namespace tc
