/*
 * Creates or destroys the slot's single child to match the requested state; asking for the state
 * already in place does nothing.
 */
#include "runtime/TemplateSlot.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tc {

void TemplateSlot::Toggle(bool active) {
  platform::GameObject* live = instance_.Get();
  if (active && !live) {
    const auto original = templateRef.Get();
    if (!original) {
      platform::Log::Warning("TemplateSlot on \"" + GetGameObject().Name() + "\": no template");
      return;
    }
    instance_ = platform::Instantiate(original, &GetTransform());
  } else if (!active && live) {
    platform::Destroy(live);
    // Cleared at once, so a following Toggle(true) makes a new instance whether or not the old
    // object is gone yet.
    instance_.Reset();
  }
}

}  // namespace tc
