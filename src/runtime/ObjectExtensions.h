#pragma once

#include "platform/engine/Component.h"

namespace tc {

// Lets data bind an object's active flag to a bool event.
class ObjectExtensions : public platform::Component {
 public:
  void SetInactive(bool inactive) { GetGameObject().SetActive(!inactive); }
};

}  // namespace tc
