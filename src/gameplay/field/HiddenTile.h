#pragma once

#include <string>

#include "gameplay/field/SpecialTileBase.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Animator.h"
#include "runtime/AudioEvent.h"

namespace tc {

struct SyncPrepareTileToRemove;

// A tile lying face down: it turns up while it is selected and once it is chosen for removal,
// and flips with an animation when it is free. The tile's animator flag "Hidden" carries the
// face; the animator's hidden state plays the flips.
class HiddenTile : public SpecialTileBase {
 public:
  HiddenTile() : SpecialTileBase(TileType::Hidden) {}

  // The tile has been chosen for removal: it stays face up.
  bool prepareToRemove = false;

  void ValidateView();
  void OnSyncPrepareTileToRemove(SyncPrepareTileToRemove& request);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnEffectStatusChanged(bool playing);
  // A tile whose object has no animator has nothing to flip with: its face changes at once.
  bool CanFlip() const;

  int blockedListener_ = 0;
  int selectedListener_ = 0;
  int effectListener_ = 0;
  bool attached_ = false;
};

// The flips of a hidden tile, run by the hidden state of the tile's animator: entering it
// turns the tile face down, leaving it face up. A blocked tile, or one with no flip
// scheduled, changes face without an animation.
class HiddenTileEffect : public platform::StateMachineBehaviour {
 public:
  static constexpr platform::Vector3 kEffectPosition{-0.68f, 0.9f, -0.29f};
  static constexpr const char* kNapeToFace = "nape_to_face";

  std::string napeToFaceAnimation = kNapeToFace;
  std::string faceToNapeAnimation = "face_to_nape";
  AudioEvent soundHide;
  AudioEvent soundReveal;
  platform::WeakRef<platform::GameObject> effectOrNull;
  platform::WeakRef<Tile> tileOrNull;

  void OnStateEnter(platform::Animator& animator, const platform::AnimatorStateInfo& info,
                    int layer) override;
  void OnStateExit(platform::Animator& animator, const platform::AnimatorStateInfo& info,
                   int layer) override;
  void Serialize(platform::Archive& a) override;

 private:
  void InitView(platform::Animator& animator);
  void Flip(platform::Animator& animator, const std::string& animation, const AudioEvent& sound);
  void OnFlipEnded();

  bool effectMade_ = false;
  // Bumped by every flip so the end of an earlier one is not taken for it.
  unsigned flips_ = 0;
};

}  // namespace tc
