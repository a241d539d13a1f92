#pragma once

#include "gameplay/profile/TutorialEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/present/ObjectRef.h"

namespace tc {

class Tile;

// A child whose 2D box gives an anchor's area when the element has no box of its own.
class TutorialAnchorSize : public platform::Component {};

// A place a tutorial step can point at: it announces when it appears and goes, and answers
// where it is, how big and what takes a tap made through the tutorial fader.
class TutorialAnchor : public platform::Component {
 public:
  TutorialAnchorId id = TutorialAnchorId::None;
  platform::ObjectRef touchTarget;
  platform::ObjectRef glowEffectOrNull;
  platform::Vector3 boundingAreaOffset;
  platform::Vector3 expandBoundingArea;

  // Adds an anchor at run time with its id and touch target set before it is enabled, so
  // its first announcement carries the real id.
  static TutorialAnchor* AddTo(platform::GameObject& object, TutorialAnchorId id,
                               platform::GameObject* touchTarget);

  bool Active() const { return active_; }
  virtual TutorialAnchorState State() const { return TutorialAnchorState::None; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSyncTutorialAnchor(SyncTutorialAnchor& request);

  bool active_ = false;
  platform::GameObject* rectTransformOrNull_ = nullptr;
  platform::GameObject* box2d_ = nullptr;
  platform::GameObject* customAnchor_ = nullptr;
};

// A tile's anchor: it also reports whether its tile is free or blocked.
class TutorialAnchorTile : public TutorialAnchor {
 public:
  TutorialAnchorState State() const override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnSyncTilesWithAnchor(SyncTilesWithAnchor& request);
  void OnStatusChanged(bool);

  Tile* self_ = nullptr;
  int blockedId_ = 0;
  int topBlockedId_ = 0;
};

}  // namespace tc
