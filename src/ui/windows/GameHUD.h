#pragma once

#include "platform/engine/Component.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

struct EvToggleGameTimerView;

// The level HUD: shows its timer area only for levels with a time limit.
class GameHUD : public platform::Component {
 public:
  BoolEvent enableTimer;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnToggleGameTimerView(const EvToggleGameTimerView& ev);
};

}  // namespace tc
