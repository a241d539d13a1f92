/*
 * Passes a bound control's value on to an animator that is looked up again on every call, so a
 * changed reference takes effect at once. When no animator is found the call does nothing.
 */
#include "runtime/AnimationExtensions.h"

#include "platform/engine/Archive.h"

namespace tc {

platform::Animator* ResolveAnimator(const platform::ObjectRef& ref,
                                    const platform::Component& from) {
  // Only an empty reference falls back to the component's own object; a filled one that finds no
  // animator does not.
  if (ref.Empty()) return from.GetComponent<platform::Animator>();
  return ref.Get<platform::Animator>(from);
}

void AnimationExtensions::SetProgress(float value) {
  if (platform::Animator* a = ResolveAnimator(animator, *this))
    a->Play(animationName, layer, value);
}

void AnimationExtensions::Serialize(platform::Archive& a) {
  a.Field("animator", animator).Field("animationName", animationName).Field("layer", layer);
}

void AnimatorExtensions::SetValue(bool value) {
  if (platform::Animator* a = ResolveAnimator(animator, *this)) a->SetBool(variableName, value);
}

void AnimatorExtensions::SetValue(float value) {
  if (platform::Animator* a = ResolveAnimator(animator, *this)) a->SetFloat(variableName, value);
}

void AnimatorExtensions::Serialize(platform::Archive& a) {
  a.Field("animator", animator).Field("variableName", variableName);
}

}  // namespace tc
