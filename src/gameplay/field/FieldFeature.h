#pragma once

#include <memory>
#include <string>

#include "gameplay/field/AnimatorParameters.h"
#include "gameplay/field/FieldEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Animator.h"
#include "platform/engine/Vector.h"
#include "runtime/LinearTrajectory.h"

namespace tc {

struct EvGamePauseStateChanged;

// Something a level object carries beside its field that leaves when the level is won:
// it comes off the level object, keeping its place in the world, and either stays there
// or flies to its destination.
class FieldFeature : public platform::Component {
 public:
  static constexpr int32_t kMoveDurationMs = 500;

  bool savePosition = false;
  bool saveScale = false;
  platform::Vector3 destinationOnComplete;

  bool Moving() const { return trajectoryOrNull_ != nullptr; }

  void OnDeactivateLevelFeatures(const EvDeactivateLevelFeatures& ev);
  void OnMoveFieldLevelFeature(const EvMoveFieldLevelFeature& ev);

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<LinearTrajectory> trajectoryOrNull_;
  bool destroyOnArrival_ = false;
};

// A feature whose animator counts the levels won with it.
class FieldFeatureAnimated : public FieldFeature {
 public:
  // The integer animator parameter raised by one per won level (spelled as authored).
  std::string incAnimatorParamererOnComplete;
  // The feature view's animator parameters.
  AnimatorParameters animator;

  void OnCompleteLevel(const EvCompleteLevel& ev);

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Where the level's feature panel is placed. While it holds one, the field keeps to
// `fieldViewPort`, the space the panel leaves.
class FeatureZone : public platform::Component {
 public:
  ScreenArea fieldViewPort{{0.f, -2.3f, 0.f}, {9.6f, 10.2f}};

  void OnSyncFeatureZoneTransform(SyncFeatureZoneTransform& request);
  void OnSyncFieldViewPort(SyncFieldViewPort& request);
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// An animator state of a tile that shows an effect on it while the state lasts. The effect
// holds still while the choreography clock is paused.
class PlayEffectForTileAnimation : public platform::StateMachineBehaviour {
 public:
  platform::TemplateRef effectTemplate;
  bool onTop = false;

  ~PlayEffectForTileAnimation() override;

  void OnStateEnter(platform::Animator& animator, const platform::AnimatorStateInfo& info,
                    int layer) override;
  void OnStateExit(platform::Animator& animator, const platform::AnimatorStateInfo& info,
                   int layer) override;
  void Serialize(platform::Archive& a) override;

  platform::GameObject* EffectOrNull() const { return effectOrNull_.Get(); }

 private:
  void OnGamePauseStateChanged(const EvGamePauseStateChanged& ev);

  platform::WeakRef<platform::GameObject> effectOrNull_;
  bool subscribed_ = false;
};

}  // namespace tc
