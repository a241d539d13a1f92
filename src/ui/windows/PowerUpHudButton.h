#pragma once

#include <cstdint>

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Component.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

// A plain power-up button of the level's bottom bar: it shows the stock and the cooldown of
// one power-up, and a tap uses it (with the shop offered when the stock is empty). It takes
// no tap while its cooldown runs.
class PowerUpHudButton : public platform::Component {
 public:
  ConsumableType type{};
  // The stock as text.
  StringEvent countChanged;
  // The cooldown's fill, from 1 at its start to 0.
  FloatEvent cooldownChanged;
  // Whether a tap is taken.
  BoolEvent interactableChanged;

  // The tap.
  void Use();
  bool Interactable() const { return !cooling_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Refresh();
  void SetCooling(bool cooling, float progress);
  void OnCooldownStart(const EvPowerUpCooldownStart& ev);
  void OnCooldownProgress(const EvPowerUpCooldownProgress& ev);
  void OnCooldownComplete(const EvPowerUpCooldownComplete& ev);
  void OnConsumableChanged(const EvConsumableChanged& ev);
  void OnLevelStarted(const EvLevelStarted& ev);

  bool cooling_ = false;
};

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
