/*
 * Reacts to the enter, update and exit calls of animator states, and to the pause event for whole
 * animators. A behaviour's public fields are settings that Serialize exchanges with data, while
 * private members remember what happened during the current visit to the state. That memory is
 * renewed on enter or exit, so a state can be visited many times with the same behaviour object.
 * Effects reach the rest of the game through the animator, the event bus or the object's IAnimated
 * component.
 */
#include "runtime/AnimatorBehaviours.h"

#include <cfloat>

#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/present/ParticleSystem.h"
#include "runtime/AudioEvents.h"
#include "runtime/GlobalTimer.h"
#include "runtime/IAnimated.h"
#include "runtime/SkeletonUtils.h"

namespace tc {

void ReportAnimationComplete(platform::Animator& animator) {
  if (auto* animated = animator.GetGameObject().GetComponent<IAnimated>()) animated->OnAnimationComplete();
}

// --- AnimationCompleteHandler ---

void AnimationCompleteHandler::OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo& info,
                                             int layer) {
  // A time of 1 is the end of the first pass, so a looping state reports once, not on each loop.
  // During a transition the report waits; if the state is left meanwhile, OnStateExit makes it.
  if (!reported_ && info.normalizedTime >= 1.f && !a.IsInTransition(layer)) Report(a);
}

void AnimationCompleteHandler::OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  // Covers a state that was cut short, which gives one report per visit. Clearing the flag
  // afterwards prepares the next visit.
  if (!reported_) Report(a);
  reported_ = false;
}

void AnimationCompleteHandler::Report(platform::Animator& a) {
  // Set before the component is told, so an update arriving from inside its callback does not
  // report again.
  reported_ = true;
  ReportAnimationComplete(a);
  if (destroyOnComplete) platform::Destroy(&a.GetGameObject());
}

void AnimationCompleteHandler::Serialize(platform::Archive& a) {
  a.Field("layerIdx", layerIdx).Field("destroyOnComplete", destroyOnComplete);
}

void DestroyOnExit::OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  platform::Destroy(&a.GetGameObject());
}

// --- PlayEffectOnEnter ---

PlayEffectOnEnter::~PlayEffectOnEnter() { DropInstance(); }

// A looping effect is remembered and lives until the state exits. One that ends by itself is not
// remembered and gets a countdown instead.
void PlayEffectOnEnter::OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  platform::GameObject* made = platform::Instantiate(effect.Get(), &a.GetTransform());
  if (!made) return;
  auto* system = made->GetComponentInChildren<platform::ParticleSystem>();
  if (system) system->Play();
  if (system && system->loop) {
    instance_ = made;
    return;
  }
  // With customDuration 2 the effect lasts 2 seconds; with the default -1 and a system of duration
  // 1.5 it lasts 1.5. With neither it is 0, and the routine's first step removes the effect.
  const float lifetime = customDuration > 0.f ? customDuration : (system ? system->duration : 0.f);
  // The effect outlives the state: its own clock removes it.
  auto* owner = made->GetComponent<platform::Component>();
  // The countdown needs a component to run on; without one the effect would never be removed, so
  // it goes at once.
  if (!owner) {
    platform::Destroy(made);
    return;
  }
  float left = lifetime;
  // Held weakly because something else may destroy the effect before its time is up.
  platform::WeakRef<platform::GameObject> target(made);
  // Captures copies and not this behaviour, so the countdown does not depend on the behaviour
  // still existing.
  owner->StartRoutine([left, target]() mutable {
    left -= platform::Time::deltaTime;
    if (left > 0.f) return true;
    if (platform::GameObject* o = target.Get()) platform::Destroy(o);
    return false;
  });
}

void PlayEffectOnEnter::OnStateExit(platform::Animator&, const platform::AnimatorStateInfo&, int) { DropInstance(); }

// Called from both exit and the destructor; the reset makes a repeated call do nothing.
void PlayEffectOnEnter::DropInstance() {
  if (platform::GameObject* o = instance_.Get()) platform::Destroy(o);
  instance_.Reset();
}

void PlayEffectOnEnter::Serialize(platform::Archive& a) {
  a.Field("effect", effect).Field("customDuration", customDuration);
}

// --- Music and sound ---

void PlayMusicOnEnter::OnStateEnter(platform::Animator&, const platform::AnimatorStateInfo&, int) {
  // The false lets the new theme start without waiting for the current clip to end.
  EventManager::Broadcast(EvSwitchMusicTheme{id, false});
}
void PlayMusicOnEnter::Serialize(platform::Archive& a) { a.Field("id", id); }

void PlaySoundOnEnter::OnStateEnter(platform::Animator&, const platform::AnimatorStateInfo&, int) {
  if (!sound.clip.Empty()) sound.Play();
}
void PlaySoundOnEnter::Serialize(platform::Archive& a) { a.Field("sound", sound); }

void PlaySoundOnUpdate::OnStateUpdate(platform::Animator&, const platform::AnimatorStateInfo& info, int layer) {
  // With normalizedTime 0.5, updates at 0.48, 0.52 and 0.55 play the sound at 0.52 only. Later
  // loops of the same visit stay silent, since only entering the state clears played_.
  if (sound.clip.Empty() || played_ || layer != layerIndex || info.normalizedTime < normalizedTime) return;
  played_ = true;
  sound.Play();
}
void PlaySoundOnUpdate::Serialize(platform::Archive& a) {
  a.Field("sound", sound).Field("layerIndex", layerIndex).Field("normalizedTime", normalizedTime);
}

// --- SetTriggerByInterval ---

void SetTriggerByInterval::OnStateEnter(platform::Animator&, const platform::AnimatorStateInfo&, int) {
  enterTime_ = platform::Time::realtimeSinceStartup;
  // With minDelay 2 and maxDelay 5 the draw is 2, 3 or 4 seconds, made anew on each entry.
  delayTime_ = static_cast<float>(platform::Random::Presentation().Range(minDelay, maxDelay));
}

void SetTriggerByInterval::OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  // The trigger is set on every update past the delay for as long as the state stays active.
  if (platform::Time::realtimeSinceStartup - enterTime_ > static_cast<double>(delayTime_)) a.SetTrigger(triggerName);
}

void SetTriggerByInterval::Serialize(platform::Archive& a) {
  a.Field("minDelay", minDelay).Field("maxDelay", maxDelay).Field("triggerName", triggerName);
}

// --- Parameters at state boundaries ---

void UpdateBoolOnEnter::OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  a.SetBool(fieldName, value);
}
void UpdateBoolOnEnter::Serialize(platform::Archive& a) { a.Field("fieldName", fieldName).Field("value", value); }

void UpdateBoolOnExit::OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  a.SetBool(fieldName, value);
}
void UpdateBoolOnExit::Serialize(platform::Archive& a) { a.Field("fieldName", fieldName).Field("value", value); }

void UpdateBoolOnUpdate::OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) {
  // Unlike PlaySoundOnUpdate, this also waits until the layer has finished its transition, and its
  // flag is cleared on exit.
  if (reported_ || layer != layerIndex || info.normalizedTime < normalizedTime || a.IsInTransition(layer)) return;
  a.SetBool(fieldName, value);
  reported_ = true;
}
void UpdateBoolOnUpdate::Serialize(platform::Archive& a) {
  a.Field("fieldName", fieldName)
      .Field("value", value)
      .Field("layerIndex", layerIndex)
      .Field("normalizedTime", normalizedTime);
}

void UpdateTriggerOnExit::OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  if (triggered) {
    a.SetTrigger(TriggerName);
  } else {
    // Withdraws a trigger that was set earlier but not yet used by a transition.
    a.ResetTrigger(TriggerName);
  }
}
void UpdateTriggerOnExit::Serialize(platform::Archive& a) {
  a.Field("TriggerName", TriggerName).Field("triggered", triggered);
}

// --- SkeletonAnimationBehavior ---

namespace {

// A graphic that is missing or not valid gives way to a skeleton animation. The owner is written
// only on success, so the caller must set it to null first.
platform::AnimationState* AnimationStateUnder(platform::GameObject& root, platform::Component*& owner) {
  if (auto* graphic = root.GetComponentInChildren<platform::SkeletonGraphic>(true); graphic && graphic->Valid()) {
    owner = graphic;
    return graphic->GetAnimationState();
  }
  if (auto* animation = root.GetComponentInChildren<platform::SkeletonAnimation>(true);
      animation && animation->Valid()) {
    owner = animation;
    return animation->GetAnimationState();
  }
  return nullptr;
}

}  // namespace

SkeletonAnimationBehavior::~SkeletonAnimationBehavior() {
  // Listeners left in the Start list share this pointer; nulling it keeps them from reaching a
  // destroyed behaviour.
  if (listening_) *listening_ = nullptr;
}

void SkeletonAnimationBehavior::OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  // The cached state is a raw pointer into its component, so it is used again only while the weak
  // reference shows that component alive.
  if (!stateOrNull_ || !stateOwner_.Get()) {
    platform::Component* owner = nullptr;
    stateOrNull_ = AnimationStateUnder(a.GetGameObject(), owner);
    stateOwner_ = owner;
  }
  if (!stateOrNull_) return;
  // The listener from the previous entry stays in the list, but now finds null and returns.
  if (listening_) *listening_ = nullptr;
  listening_ = std::make_shared<SkeletonAnimationBehavior*>(this);
  std::weak_ptr<SkeletonAnimationBehavior*> self = listening_;
  // Added before the animation is set, so a start raised within that call is heard too. It does
  // not compare entries: any track started during this visit gets this time scale.
  stateOrNull_->Start.push_back([self](platform::TrackEntry& started) {
    auto alive = self.lock();
    if (!alive || !*alive) return;
    started.timeScale = (*alive)->timeScale;
    (*alive)->normalizedTime = 0.f;
  });
  // An empty clip means the skeleton is hidden for the length of the state; OnStateExit shows it
  // again.
  if (animationClip.empty()) {
    SkeletonUtils::ToggleRender(&a.GetGameObject(), false);
    entry_.reset();
    return;
  }
  // Clears what earlier states left playing or queued before this clip goes on its track.
  stateOrNull_->ClearTracks();
  entry_ = delay > 0.f ? stateOrNull_->AddAnimation(layer, animationClip, loop, delay)
                       : stateOrNull_->SetAnimation(layer, animationClip, loop);
}

void SkeletonAnimationBehavior::OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  if (entry_) {
    const float end = entry_->Animation().duration;
    // A track time of 1.5 in a clip of 2 seconds gives 0.75. A clip of no length counts as
    // finished, which avoids dividing by zero.
    normalizedTime = end > FLT_MIN ? entry_->TrackTime() / end : 1.f;
    // A looping clip never fires the trigger; its state has to be left some other way.
    if (loop || normalizedTime < exitTime) return;
  }
  // Without an entry, as with an empty clip, this is reached on the first update.
  if (!triggerOnComplete.empty()) a.SetTrigger(triggerOnComplete);
}

void SkeletonAnimationBehavior::OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  if (listening_) *listening_ = nullptr;
  listening_.reset();
  if (reportAnimationCompleteOnExit) ReportAnimationComplete(a);
  if (animationClip.empty()) SkeletonUtils::ToggleRender(&a.GetGameObject(), true);
}

// normalizedTime is left out because it is computed while the state runs and is not a setting
// here.
void SkeletonAnimationBehavior::Serialize(platform::Archive& a) {
  a.Field("animationClip", animationClip)
      .Field("layer", layer)
      .Field("timeScale", timeScale)
      .Field("exitTime", exitTime)
      .Field("loop", loop)
      .Field("delay", delay)
      .Field("reportAnimationCompleteOnExit", reportAnimationCompleteOnExit)
      .Field("triggerOnComplete", triggerOnComplete);
}

// --- AnimatorPauseHandler ---

void AnimatorPauseHandler::OnEnable() { EventManager::Subscribe<&AnimatorPauseHandler::OnGamePauseStateChanged>(this); }
void AnimatorPauseHandler::OnDisable() {
  EventManager::Unsubscribe<&AnimatorPauseHandler::OnGamePauseStateChanged>(this);
}

void AnimatorPauseHandler::OnGamePauseStateChanged(const EvGamePauseStateChanged& ev) {
  const auto it = ev.paused.find(TimerType::GameChoreographyGraphic);
  // An event that says nothing about this clock leaves the speed as it is.
  if (it == ev.paused.end()) return;
  // Resuming sets the speed to exactly 1, whatever it was before the pause.
  if (auto* animator = GetComponent<platform::Animator>()) animator->speed = it->second ? 0.f : 1.f;
}

// A new state behaviour needs its own line here to be registered. AnimatorPauseHandler has none
// because it is a component, not a state behaviour.
void RegisterAnimatorBehaviours() {
  using platform::StateBehaviourRegistry;
  StateBehaviourRegistry::Register<AnimationCompleteHandler>("AnimationCompleteHandler");
  StateBehaviourRegistry::Register<DestroyOnExit>("DestroyOnExit");
  StateBehaviourRegistry::Register<PlayEffectOnEnter>("PlayEffectOnEnter");
  StateBehaviourRegistry::Register<PlayMusicOnEnter>("PlayMusicOnEnter");
  StateBehaviourRegistry::Register<PlaySoundOnEnter>("PlaySoundOnEnter");
  StateBehaviourRegistry::Register<PlaySoundOnUpdate>("PlaySoundOnUpdate");
  StateBehaviourRegistry::Register<SetTriggerByInterval>("SetTriggerByInterval");
  StateBehaviourRegistry::Register<UpdateBoolOnEnter>("UpdateBoolOnEnter");
  StateBehaviourRegistry::Register<UpdateBoolOnExit>("UpdateBoolOnExit");
  StateBehaviourRegistry::Register<UpdateBoolOnUpdate>("UpdateBoolOnUpdate");
  StateBehaviourRegistry::Register<UpdateTriggerOnExit>("UpdateTriggerOnExit");
  StateBehaviourRegistry::Register<SkeletonAnimationBehavior>("SkeletonAnimationBehavior");
}

}  // namespace tc
