#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/present/ActionEvent.h"
#include "runtime/Ticks.h"

namespace tc {

// Turns a key release into actions bound in data, only while no window is live (closing ones
// count): windows answer the back key themselves.
class ButtonHandler : public platform::Component {
 public:
  int32_t code = kBackKeyCode;
  platform::ActionEvent onButtonUp;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnButtonUp(const EvButtonUp& ev);
};

}  // namespace tc
