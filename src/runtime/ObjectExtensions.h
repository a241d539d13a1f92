#pragma once

#include "platform/engine/Component.h"

namespace tc {

// Lets data bind an object's active flag to a bool event, or hide it from a button.
class ObjectExtensions : public platform::Component {
 public:
  void SetInactive(bool inactive) { GetGameObject().SetActive(!inactive); }
  void Hide() { GetGameObject().SetActive(false); }
};

}  // namespace tc
