#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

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
  // How long the effect's skeleton plays that animation, in milliseconds; 0 when the effect,
  // its skeleton or the animation is not there. What a skipped clip would have taken.
  static int64_t ClipLengthMs(const platform::TemplateRef& ref, std::string_view animation);
};

}  // namespace tc
