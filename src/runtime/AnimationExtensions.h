#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/present/Animator.h"
#include "platform/present/ObjectRef.h"

namespace tc {

// Shows a point of an animator state: bound in data to a slider or an animation event.
class AnimationExtensions : public platform::Component {
 public:
  platform::ObjectRef animator;  // the object holding the animator; empty: this one
  std::string animationName;
  int32_t layer = 0;

  // Plays `animationName` from normalised time `value` (0 start, 1 end), shown at once.
  void SetProgress(float value);
  void Serialize(platform::Archive& a) override;
};

// Sets one named animator parameter from a bound control.
class AnimatorExtensions : public platform::Component {
 public:
  platform::ObjectRef animator;
  std::string variableName;

  void SetValue(bool value);
  void SetValue(float value);
  void Serialize(platform::Archive& a) override;
};

// The animator a reference names, or the one on the component's own object.
platform::Animator* ResolveAnimator(const platform::ObjectRef& ref,
                                    const platform::Component& from);

}  // namespace tc
