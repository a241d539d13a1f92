#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace tc::platform {

// Shows or hides its own object from events that carry no value.
class ObjectSwitch : public Component {
 public:
  void Show() { GetGameObject().SetActive(true); }
  void Hide() { GetGameObject().SetActive(false); }
};

}  // namespace tc::platform
