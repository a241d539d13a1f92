#pragma once

#include <cstdint>

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Component.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

// The hint switch of the bottom bar.
class HintHudToggle : public platform::Component {
 public:
  // "ON" or "OFF".
  StringEvent stateChanged;

  // The tap.
  void Toggle();

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnHintStateChanged(const EvHintStateChanged& ev);
};

}  // namespace tc
