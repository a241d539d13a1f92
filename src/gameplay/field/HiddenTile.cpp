/*
 * Keeps a face-down tile's face in step with its selection and removal, and plays the flip between
 * the faces. HiddenTile decides which face is due, sets the tile's hidden flag and raises its
 * effect-scheduled flag; HiddenTileEffect, called by the animator as the hidden state is entered
 * or left, plays the flip and lowers that flag. The scheduled flag works as a lock between them:
 * while it is up no new turn starts.
 */
#include "gameplay/field/HiddenTile.h"

#include "events/EventManager.h"
#include "runtime/Choreography.h"
#include "gameplay/field/FieldEffects.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/Engine.h"
#include "platform/present/Skeleton.h"

namespace tc {

bool HiddenTile::CanFlip() const {
  if (!Self || !Self->TransformOrNull()) return false;
  const auto* animator = GetComponent<platform::Animator>();
  return animator && animator->Controller();
}

void HiddenTile::OnEnable() {
  // Without a tile attached_ stays false, so a later enable can still attach. The listeners sit on
  // the tile, so the life token stops a call after this component is gone.
  if (!Self || attached_) return;
  attached_ = true;
  const LifeToken life = Life();
  blockedListener_ = Self->OnBlockedStatusChanged.Add([this, life](bool) {
    if (life.Alive()) ValidateView();
  });
  selectedListener_ = Self->OnSelectedStatusChanged.Add([this, life](bool) {
    if (life.Alive()) ValidateView();
  });
  effectListener_ = Self->OnEffectStatusChanged.Add([this, life](bool playing) {
    if (life.Alive()) OnEffectStatusChanged(playing);
  });
  EventManager::Subscribe<&HiddenTile::OnSyncPrepareTileToRemove>(this);
}

void HiddenTile::OnDisable() {
  if (!attached_) return;
  attached_ = false;
  if (Self) {
    Self->OnBlockedStatusChanged.Remove(blockedListener_);
    Self->OnSelectedStatusChanged.Remove(selectedListener_);
    Self->OnEffectStatusChanged.Remove(effectListener_);
  }
  EventManager::Unsubscribe<&HiddenTile::OnSyncPrepareTileToRemove>(this);
}

void HiddenTile::Start() { ValidateView(); }

void HiddenTile::ValidateView() {
  if (!Self) return;
  const bool faceDown = !Self->Selected() && !prepareToRemove;
  // A turn asked for during a flip is dropped, not queued; OnEffectStatusChanged looks again once
  // the flag is down. If the tile is selected while turning down, Hidden is then true and faceDown
  // false, so it turns up.
  if (SkipChoreographies() || Self->Hidden() == faceDown || Self->IsEffectScheduled()) return;
  Self->SetHidden(faceDown);
  // Raised only where an animator can play the flip and lower it again; otherwise it would stay up
  // and block later turns.
  if (CanFlip()) Self->SetIsEffectScheduled(true);
}

void HiddenTile::OnEffectStatusChanged(bool playing) {
  if (!Self) return;
  if (!playing && prepareToRemove) {
    EventManager::Broadcast(EvTileReadyToRemove{Self});
  } else if (!Self->IsEffectScheduled()) {
    ValidateView();
  }
}

void HiddenTile::OnSyncPrepareTileToRemove(SyncPrepareTileToRemove& request) {
  if (!Self || request.tile != Self) return;
  // Asked before ValidateView, which turns the tile up and clears Hidden. A tile already face up
  // leaves the requester's flag as it came.
  if (!SkipChoreographies() && Self->Hidden() && CanFlip()) request.needWaitEffect = true;
  prepareToRemove = true;
  ValidateView();
}

void HiddenTileEffect::Serialize(platform::Archive& a) {
  a.Field("napeToFaceAnimation", napeToFaceAnimation)
      .Field("faceToNapeAnimation", faceToNapeAnimation)
      .Field("soundHide", soundHide)
      .Field("soundReveal", soundReveal);
}

void HiddenTileEffect::InitView(platform::Animator& animator) {
  if (!tileOrNull.Get()) tileOrNull = animator.GetComponent<Tile>();
  Tile* tile = tileOrNull.Get();
  // Without a tile set the next state change tries again; once effectMade_ is set, a template that
  // fails to load is not asked for again.
  if (!tile || effectMade_ || !tile->tileSet) return;
  effectMade_ = true;
  const auto prepared = FieldEffects::Load(tile->tileSet->hiddenEffectTemplate);
  if (!prepared) return;
  platform::GameObject* effect = platform::Instantiate(prepared, &tile->GetTransform());
  if (!effect) return;
  effect->GetTransform().SetLocalPosition(kEffectPosition);
  effect->SetActive(false);
  effectOrNull = effect;
}

void HiddenTileEffect::OnStateEnter(platform::Animator& animator, const platform::AnimatorStateInfo&,
                                    int) {
  InitView(animator);
  Tile* tile = tileOrNull.Get();
  if (!tile) return;
  if (!tile->IsEffectScheduled() || tile->Blocked()) {
    tile->SetIsEffectScheduled(false);
    return;
  }
  Flip(animator, faceToNapeAnimation, soundHide);
}

void HiddenTileEffect::OnStateExit(platform::Animator& animator, const platform::AnimatorStateInfo&,
                                   int) {
  InitView(animator);
  Tile* tile = tileOrNull.Get();
  if (!tile) return;
  if (!tile->IsEffectScheduled() || tile->Blocked()) {
    tile->SetIsEffectScheduled(false);
    return;
  }
  Flip(animator, napeToFaceAnimation, soundReveal);
}

void HiddenTileEffect::Flip(platform::Animator&, const std::string& animation,
                            const AudioEvent& sound) {
  Tile* tile = tileOrNull.Get();
  platform::GameObject* effect = effectOrNull.Get();
  if (effect) effect->SetActive(true);
  auto* skeleton = effect ? effect->GetComponentInChildren<platform::SkeletonAnimation>() : nullptr;
  platform::AnimationState* state = skeleton ? skeleton->GetAnimationState() : nullptr;
  if (state && skeleton->GetSkeleton()) skeleton->GetSkeleton()->SetToSetupPose();
  const auto entry = state ? state->SetAnimation(0, animation, false) : nullptr;
  if (!sound.clip.Empty()) sound.Play();
  if (!entry) {
    // Nothing to show: the flip is over at once.
    if (effect) effect->SetActive(false);
    tile->SetIsEffectScheduled(false);
    return;
  }
  tile->ToggleView(false);
  if (platform::Slot* symbol = skeleton->GetSkeleton()->FindSlot("symbol")) {
    const TileView& look = tile->view;
    symbol->SetAttachment(look.letterOption.enabled ? look.letterOption.text
                                                    : look.symbolSprite.sprite);
  }
  const unsigned flip = ++flips_;
  entry->Complete.push_back([this, flip, owner = tileOrNull](platform::TrackEntry&) {
    // The tile is tested first, because once it is gone this behaviour may be gone too. If flip 2
    // starts before flip 1 completes, flips_ is 2 and the first callback, holding 1, does nothing.
    if (owner.Get() && flip == flips_) OnFlipEnded();
  });
}

void HiddenTileEffect::OnFlipEnded() {
  Tile* tile = tileOrNull.Get();
  if (!tile) return;
  tile->ToggleView(true);
  if (platform::GameObject* effect = effectOrNull.Get()) effect->SetActive(false);
  // Lowered last: HiddenTile may start the next turn once it is down, and that turn needs the view
  // and effect already put back.
  tile->SetIsEffectScheduled(false);
}

}  // namespace tc
