#include "ui/windows/PowerUpHudButton.h"

#include <string>

namespace tc {

void PowerUpHudButton::Serialize(platform::Archive& a) {
  a.Field("type", type)
      .Field("countChanged", countChanged)
      .Field("cooldownChanged", cooldownChanged)
      .Field("interactableChanged", interactableChanged);
}

void PowerUpHudButton::OnEnable() {
  EventManager::Subscribe<&PowerUpHudButton::OnCooldownStart>(this);
  EventManager::Subscribe<&PowerUpHudButton::OnCooldownProgress>(this);
  EventManager::Subscribe<&PowerUpHudButton::OnCooldownComplete>(this);
  EventManager::Subscribe<&PowerUpHudButton::OnConsumableChanged>(this);
  EventManager::Subscribe<&PowerUpHudButton::OnLevelStarted>(this);
  SyncPowerUpCooldown cooldown(type);
  EventManager::SyncBroadcast(cooldown);
  SetCooling(cooldown.cooldown, cooldown.progress);
  Refresh();
}

void PowerUpHudButton::OnDisable() {
  EventManager::Unsubscribe<&PowerUpHudButton::OnCooldownStart>(this);
  EventManager::Unsubscribe<&PowerUpHudButton::OnCooldownProgress>(this);
  EventManager::Unsubscribe<&PowerUpHudButton::OnCooldownComplete>(this);
  EventManager::Unsubscribe<&PowerUpHudButton::OnConsumableChanged>(this);
  EventManager::Unsubscribe<&PowerUpHudButton::OnLevelStarted>(this);
}

void PowerUpHudButton::Use() {
  if (cooling_) return;
  EvUsePowerUp use;
  use.type = type;
  use.reason = PowerUpReason::None;
  use.shopType = ShopType::InLevel;
  use.showShop = true;
  use.isAdAvailable = false;
  EventManager::Broadcast(use);
}

void PowerUpHudButton::Refresh() {
  SyncConsumable stock(type);
  countChanged.Invoke(std::to_string(EventManager::SyncBroadcast(stock).count));
}

void PowerUpHudButton::SetCooling(bool cooling, float progress) {
  cooling_ = cooling;
  cooldownChanged.Invoke(cooling ? progress : 0.f);
  interactableChanged.Invoke(!cooling);
}

void PowerUpHudButton::OnCooldownStart(const EvPowerUpCooldownStart& ev) {
  if (ev.powerUpType == type) SetCooling(true, 1.f);
}

void PowerUpHudButton::OnCooldownProgress(const EvPowerUpCooldownProgress& ev) {
  if (ev.powerUpType == type && cooling_) cooldownChanged.Invoke(ev.progress);
}

void PowerUpHudButton::OnCooldownComplete(const EvPowerUpCooldownComplete& ev) {
  if (ev.powerUpType == type) SetCooling(false, 0.f);
}

void PowerUpHudButton::OnConsumableChanged(const EvConsumableChanged&) { Refresh(); }

// A new level: nothing cools down yet (the highlight never ends its own).
void PowerUpHudButton::OnLevelStarted(const EvLevelStarted&) {
  SetCooling(false, 0.f);
  Refresh();
}

void HintHudToggle::Serialize(platform::Archive& a) { a.Field("stateChanged", stateChanged); }

void HintHudToggle::OnEnable() {
  EventManager::Subscribe<&HintHudToggle::OnHintStateChanged>(this);
  SyncHintState state;
  stateChanged.Invoke(EventManager::SyncBroadcast(state).enabled ? "ON" : "OFF");
}

void HintHudToggle::OnDisable() { EventManager::Unsubscribe<&HintHudToggle::OnHintStateChanged>(this); }

void HintHudToggle::Toggle() { EventManager::Broadcast(EvToggleHint{}); }

void HintHudToggle::OnHintStateChanged(const EvHintStateChanged& ev) {
  stateChanged.Invoke(ev.enabled ? "ON" : "OFF");
}

}  // namespace tc
