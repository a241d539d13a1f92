/*
 * Restarts animations, changes skins, switches renderers and fades single slots on skeletons that
 * belong to the caller. Both Play overloads check for missing parts and then share Restart, while
 * the slot operations share one lookup that warns. PlayFadeEffectForSlot changes nothing when
 * called: it returns a closure that does one step per call and answers true until it has finished.
 */
#include "runtime/SkeletonUtils.h"

#include <algorithm>
#include <memory>

#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/present/Skeleton.h"
#include "runtime/Format.h"

namespace tc {

namespace {

platform::Slot* FindSlotOrWarn(platform::Skeleton& skeleton, std::string_view name) {
  platform::Slot* slot = skeleton.FindSlot(name);
  if (!slot) platform::Log::Warning(Format("Slot not found {0}", name));
  return slot;
}

void Restart(platform::AnimationState& state, platform::Skeleton& skeleton, std::string_view name,
             bool loop) {
  // Old tracks and the pose they left go first, since the new animation sets only what it has keys
  // for; Apply then poses the skeleton without waiting for the next frame.
  state.ClearTracks();
  skeleton.SetToSetupPose();
  state.SetAnimation(0, name, loop);
  state.Apply(skeleton);
}

}  // namespace

void SkeletonUtils::Play(platform::SkeletonAnimation* animation, std::string_view name, bool loop) {
  if (!animation || !animation->GetAnimationState() || !animation->GetSkeleton()) return;
  Restart(*animation->GetAnimationState(), *animation->GetSkeleton(), name, loop);
  animation->Update(0.f);
}

void SkeletonUtils::Play(platform::SkeletonGraphic* graphic, std::string_view name, bool loop) {
  if (!graphic || !graphic->GetAnimationState() || !graphic->GetSkeleton()) return;
  Restart(*graphic->GetAnimationState(), *graphic->GetSkeleton(), name, loop);
  graphic->Update(0.f);
}

void SkeletonUtils::SetSkin(platform::SkeletonAnimation* animation, std::string_view skinName) {
  if (!animation || !animation->GetSkeleton() || skinName.empty()) return;
  animation->GetSkeleton()->SetSkin(skinName);
}

void SkeletonUtils::ToggleRender(platform::GameObject* object, bool enabled) {
  if (!object) return;
  if (auto* mesh = object->GetComponentInChildren<platform::MeshRenderer>(false)) {
    mesh->SetEnabled(enabled);
    return;
  }
  if (auto* graphic = object->GetComponentInChildren<platform::SkeletonGraphic>(false)) {
    graphic->SetEnabled(enabled);
  }
}

void SkeletonUtils::SetAlphaToSlot(platform::Skeleton& skeleton, std::string_view slotName,
                                   float alpha) {
  if (platform::Slot* slot = FindSlotOrWarn(skeleton, slotName))
    slot->SetColor({1.f, 1.f, 1.f, alpha});
}

std::function<bool()> SkeletonUtils::PlayFadeEffectForSlot(platform::Skeleton& skeleton,
                                                           std::string slotName, bool visible,
                                                           float fadeTime) {
  struct Fade {
    platform::Skeleton* skeleton;
    std::string name;
    platform::Slot* slot = nullptr;
    float direction = 1.f;
    float alpha = 0.f;
    bool first = true;
    bool ending = false;
  };
  // The state is shared because std::function may be copied and the copies must advance the same
  // fade. The skeleton is held by plain pointer, so it has to outlive the routine.
  auto f = std::make_shared<Fade>(Fade{&skeleton, std::move(slotName)});
  return [f, visible, fadeTime]() {
    // "Wait one frame and end": the step after the last change only ends the routine.
    if (f->ending) return false;
    // The slot is looked up on the first step, not at creation, so a missing one is reported only
    // once the routine runs.
    if (f->first) {
      f->first = false;
      f->slot = FindSlotOrWarn(*f->skeleton, f->name);
      if (!f->slot) {
        // With no slot the routine still answers true once and ends on the following call, just as
        // a finished fade does.
        f->ending = true;
        return true;
      }
      f->direction = visible ? 1.f : -1.f;
      f->alpha = visible ? 0.f : 1.f;
      f->slot->SetColor({1.f, 1.f, 1.f, f->alpha});
    }
    if ((f->direction > 0.f && f->alpha < 1.f) || (f->direction < 0.f && f->alpha > 0.f)) {
      // With a fadeTime of 0.5 and a frame of 0.1 s the step is 0.2, so a fade-in goes to 0.2,
      // then 0.4. A fadeTime of zero or less completes the fade in one step.
      const float step = fadeTime > 0.f ? platform::Time::deltaTime / fadeTime : 1.f;
      f->alpha = std::clamp(f->alpha + f->direction * step, 0.f, 1.f);
      f->slot->SetColor({1.f, 1.f, 1.f, f->alpha});
      return true;
    }
    f->ending = true;
    return true;
  };
}

}  // namespace tc
