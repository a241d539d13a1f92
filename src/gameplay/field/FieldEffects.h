#pragma once

#include <memory>

#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"

namespace tc {

// The field's looks are optional: a setting may name no effect, or one the data does not
// ship.
class FieldEffects {
 public:
  // The prepared effect a setting names; null, silently, for none.
  static std::shared_ptr<const platform::Template> Load(const platform::TemplateRef& ref);
  // Destroys a one-shot effect when the animation on its first track has played once; an
  // effect without one has nothing to wait for and goes at once.
  static void DestroyWhenDone(platform::GameObject& effect);
};

}  // namespace tc
