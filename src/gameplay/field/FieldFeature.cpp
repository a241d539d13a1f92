#include "gameplay/field/FieldFeature.h"

#include "events/EventManager.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"

namespace tc {

using platform::Vector3;

namespace {

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

}  // namespace

void FieldFeature::OnEnable() {
  EventManager::Subscribe<&FieldFeature::OnDeactivateLevelFeatures>(this);
  EventManager::Subscribe<&FieldFeature::OnMoveFieldLevelFeature>(this);
}

void FieldFeature::OnDisable() {
  EventManager::Unsubscribe<&FieldFeature::OnDeactivateLevelFeatures>(this);
  EventManager::Unsubscribe<&FieldFeature::OnMoveFieldLevelFeature>(this);
}

void FieldFeature::OnDestroy() { trajectoryOrNull_.reset(); }

void FieldFeature::OnDeactivateLevelFeatures(const EvDeactivateLevelFeatures&) {
  platform::Engine::Current().Destroy(&GetGameObject());
}

void FieldFeature::OnMoveFieldLevelFeature(const EvMoveFieldLevelFeature&) {
  platform::Transform& transform = GetTransform();
  transform.SetParent(nullptr, true);
  if (savePosition) return;
  const Vector3 scale = transform.LocalScale();
  const Vector3 from = transform.LocalPosition();
  const Vector3 fromScale = scale;
  const Vector3 to = saveScale ? Vector3{destinationOnComplete.x * scale.x, destinationOnComplete.y * scale.y,
                                         destinationOnComplete.z * scale.z}
                               : destinationOnComplete;
  const Vector3 toScale = saveScale ? scale : Vector3::One();
  const LifeToken life = Life();
  trajectoryOrNull_ = std::make_unique<Timer>(
      TimerType::GameChoreographyGraphic, kMoveDurationMs,
      [this, life, to, toScale] {
        if (!life.Alive()) return;
        GetTransform().SetLocalPosition(to);
        GetTransform().SetLocalScale(toScale);
        // The clock keeps the record alive until its walk is over.
        trajectoryOrNull_.reset();
      },
      [this, life, from, to, fromScale, toScale](const TimerInfo& info) {
        if (!life.Alive()) return;
        const float t = info.Progress();
        GetTransform().SetLocalPosition(Lerp(from, to, t));
        GetTransform().SetLocalScale(Lerp(fromScale, toScale, t));
      });
}

void FieldFeature::Serialize(platform::Archive& a) {
  a.Field("savePosition", savePosition)
      .Field("saveScale", saveScale)
      .Field("destinationOnComplete", destinationOnComplete);
}

void FieldFeatureAnimated::OnEnable() {
  FieldFeature::OnEnable();
  EventManager::Subscribe<&FieldFeatureAnimated::OnCompleteLevel>(this);
}

void FieldFeatureAnimated::OnDisable() {
  FieldFeature::OnDisable();
  EventManager::Unsubscribe<&FieldFeatureAnimated::OnCompleteLevel>(this);
}

void FieldFeatureAnimated::OnCompleteLevel(const EvCompleteLevel& ev) {
  if (ev.failed || incAnimatorParamererOnComplete.empty()) return;
  animator.SetInteger(incAnimatorParamererOnComplete, animator.GetInteger(incAnimatorParamererOnComplete) + 1);
}

void FieldFeatureAnimated::Serialize(platform::Archive& a) {
  FieldFeature::Serialize(a);
  a.Field("incAnimatorParamererOnComplete", incAnimatorParamererOnComplete);
}

void FeatureZone::OnEnable() { EventManager::Subscribe<&FeatureZone::OnSyncFeatureZoneTransform>(this); }

void FeatureZone::OnDisable() { EventManager::Unsubscribe<&FeatureZone::OnSyncFeatureZoneTransform>(this); }

void FeatureZone::OnSyncFeatureZoneTransform(SyncFeatureZoneTransform& request) {
  request.transformOrNull = &GetTransform();
}

}  // namespace tc
