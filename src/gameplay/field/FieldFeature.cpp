/*
 * Lets a level's features leave the field when the level ends, raises an animator parameter on a
 * win, answers where the feature panel goes and plays an effect on a tile during an animator
 * state. The classes are driven through EventManager, subscribing when enabled or entered and
 * unsubscribing when disabled or left. For a feature, EvMoveFieldLevelFeature starts its flight,
 * and EvDeactivateLevelFeatures destroys it at once or, during the flight, on arrival.
 */
#include "gameplay/field/FieldFeature.h"

#include "events/EventManager.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/present/Skeleton.h"
#include "gameplay/field/Tile.h"
#include "runtime/GlobalTimer.h"

namespace tc {

using platform::Vector3;

void FieldFeature::OnEnable() {
  EventManager::Subscribe<&FieldFeature::OnDeactivateLevelFeatures>(this);
  EventManager::Subscribe<&FieldFeature::OnMoveFieldLevelFeature>(this);
}

void FieldFeature::OnDisable() {
  EventManager::Unsubscribe<&FieldFeature::OnDeactivateLevelFeatures>(this);
  EventManager::Unsubscribe<&FieldFeature::OnMoveFieldLevelFeature>(this);
}

void FieldFeature::OnDestroy() {
  // Stops a flight still under way, whose arrival callback would otherwise reach into a destroyed
  // feature.
  if (trajectoryOrNull_) trajectoryOrNull_->Dispose();
  trajectoryOrNull_.reset();
}

void FieldFeature::OnDeactivateLevelFeatures(const EvDeactivateLevelFeatures&) {
  // The end of a won level follows the win at once: a feature on its way lands first, so its
  // flight is seen whole.
  if (Moving()) {
    // Only marks the feature; the flight's arrival callback reads the flag and destroys it.
    destroyOnArrival_ = true;
    return;
  }
  platform::Engine::Current().Destroy(&GetGameObject());
}

void FieldFeature::OnMoveFieldLevelFeature(const EvMoveFieldLevelFeature&) {
  platform::Transform& transform = GetTransform();
  // Done before the savePosition test, so a feature that keeps its position is detached from its
  // parent too.
  transform.SetParent(nullptr, true);
  if (savePosition) return;
  const Vector3 scale = transform.LocalScale();
  // With saveScale the destination is multiplied by the feature's scale: an x of 10 at scale 0.5
  // becomes 5. Without it the destination is used as it stands and the trajectory is given a scale
  // of one.
  const Vector3 to =
      saveScale ? Vector3{destinationOnComplete.x * scale.x, destinationOnComplete.y * scale.y,
                          destinationOnComplete.z * scale.z}
                : destinationOnComplete;
  const TrajectoryParameters linear(kMoveDurationMs, EasingFunction::Ease::Linear,
                                    EasingFunction::Ease::Linear);
  trajectoryOrNull_ = std::make_unique<LinearTrajectory>(
      TimerType::GameChoreographyGraphic, transform, to, saveScale ? scale : Vector3::One(), linear,
      [this] {
        trajectoryOrNull_.reset();
        if (destroyOnArrival_) platform::Engine::Current().Destroy(&GetGameObject());
      });
}

void FieldFeature::Serialize(platform::Archive& a) {
  a.Field("savePosition", savePosition)
      .Field("saveScale", saveScale)
      .Field("destinationOnComplete", destinationOnComplete);
}

void FieldFeatureAnimated::OnEnable() {
  // The base adds its own two handlers, so both overrides must call it or the feature would miss
  // those events or stay registered for them.
  FieldFeature::OnEnable();
  EventManager::Subscribe<&FieldFeatureAnimated::OnCompleteLevel>(this);
}

void FieldFeatureAnimated::OnDisable() {
  FieldFeature::OnDisable();
  EventManager::Unsubscribe<&FieldFeatureAnimated::OnCompleteLevel>(this);
}

void FieldFeatureAnimated::OnCompleteLevel(const EvCompleteLevel& ev) {
  // A lost level changes nothing, and an empty name means there is no parameter to raise.
  if (ev.failed || incAnimatorParamererOnComplete.empty()) return;
  animator.SetInteger(incAnimatorParamererOnComplete,
                      animator.GetInteger(incAnimatorParamererOnComplete) + 1);
}

void FieldFeatureAnimated::Serialize(platform::Archive& a) {
  FieldFeature::Serialize(a);
  a.Field("incAnimatorParamererOnComplete", incAnimatorParamererOnComplete);
}

void FeatureZone::OnEnable() {
  EventManager::Subscribe<&FeatureZone::OnSyncFeatureZoneTransform>(this);
  EventManager::Subscribe<&FeatureZone::OnSyncFieldViewPort>(this);
}

void FeatureZone::OnDisable() {
  EventManager::Unsubscribe<&FeatureZone::OnSyncFeatureZoneTransform>(this);
  EventManager::Unsubscribe<&FeatureZone::OnSyncFieldViewPort>(this);
}

void FeatureZone::Serialize(platform::Archive& a) { a.Field("fieldViewPort", fieldViewPort); }

void FeatureZone::OnSyncFieldViewPort(SyncFieldViewPort& request) {
  const platform::Transform& zone = GetTransform();
  // One active child is enough to count as a shown panel. With none the request is left
  // unanswered, its viewPort untouched.
  for (int i = 0; i < zone.ChildCount(); ++i) {
    const platform::GameObject& child = zone.GetChild(i).GetGameObject();
    if (child.ActiveSelf() && !child.IsDestroyed()) {
      request.viewPort = fieldViewPort;
      return;
    }
  }
}

void FeatureZone::OnSyncFeatureZoneTransform(SyncFeatureZoneTransform& request) {
  request.transformOrNull = &GetTransform();
}

PlayEffectForTileAnimation::~PlayEffectForTileAnimation() {
  // Covers a state object destroyed while its state is still entered, with no OnStateExit to
  // unsubscribe it.
  if (subscribed_) EventManager::Unsubscribe<&PlayEffectForTileAnimation::OnGamePauseStateChanged>(this);
}

void PlayEffectForTileAnimation::OnStateEnter(platform::Animator& animator,
                                              const platform::AnimatorStateInfo&, int) {
  // The bus registers a repeated subscription twice, so the flag keeps a second enter without an
  // exit from adding another.
  if (!subscribed_) {
    EventManager::Subscribe<&PlayEffectForTileAnimation::OnGamePauseStateChanged>(this);
    subscribed_ = true;
  }
  if (Tile* tile = animator.GetComponent<Tile>()) {
    effectOrNull_ = tile->PlaySkeletonEffect(effectTemplate, false, onTop);
  }
}

void PlayEffectForTileAnimation::OnStateExit(platform::Animator&, const platform::AnimatorStateInfo&,
                                             int) {
  if (subscribed_) EventManager::Unsubscribe<&PlayEffectForTileAnimation::OnGamePauseStateChanged>(this);
  subscribed_ = false;
  if (platform::GameObject* effect = effectOrNull_.Get()) platform::Destroy(effect);
  effectOrNull_.Reset();
}

void PlayEffectForTileAnimation::Serialize(platform::Archive& a) {
  a.Field("effectTemplate", effectTemplate).Field("onTop", onTop);
}

void PlayEffectForTileAnimation::OnGamePauseStateChanged(const EvGamePauseStateChanged& ev) {
  platform::GameObject* effect = effectOrNull_.Get();
  if (!effect) return;
  // A missing entry says nothing about this clock, so the effect keeps its current speed.
  const auto it = ev.paused.find(TimerType::GameChoreographyGraphic);
  if (it == ev.paused.end()) return;
  for (auto* skeleton : effect->GetComponentsInChildren<platform::SkeletonAnimation>(true)) {
    // Resuming sets speed 1, not the speed the skeleton had before the pause.
    skeleton->timeScale = it->second ? 0.f : 1.f;
  }
}

}  // namespace tc
