#pragma once

#include <functional>

#include "gameplay/field/PowerUpLink.h"
#include "gameplay/profile/Consumables.h"
#include "platform/engine/Component.h"
#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/windows/BundlePurchaseController.h"

namespace tc {

struct EvAdAvailabilityChanged;

// The video offer for a power-up out of stock. It closes forward (watch) or backward (buy
// instead); the power-ups controller listens to both. The level's clocks stop while it is open.
class AdPowerupWindow : public platform::Component, public IPowerUpAdWindow {
 public:
  StringEvent text;
  StringEvent shopButtonText;
  platform::ObjectRef watchButton;

  void Init(ConsumableType powerUpType) override;
  void AddForwardCloseListener(std::function<void()> listener) override;
  void AddBackwardCloseListener(std::function<void()> listener) override;
  void RemoveCloseListeners() override;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetWatchInteractable(bool on);
  void OnAdAvailabilityChanged(const EvAdAvailabilityChanged& ev);
};

// Sells a power-up's bundle for coins (and the missing coins for the second currency where
// the tab prices one). The level's clocks stop while it is open.
class BuyPowerUpWindow : public BundlePurchaseController, public IBuyPowerUpWindow {
 public:
  StringEvent powerUpName;
  StringEvent powerUpDesc;
  ObjectsArrayEvent powerUpDescArgs;
  ConsumableIconType iconType = ConsumableIconType::Icon150;
  platform::ObjectRef icon;

  void SetPowerUp(ConsumableType powerUpType, ShopType tab) override;
  void AddTransactionCompleteListener(std::function<void()> listener) override;
  void UpdateView() override;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  bool started_ = false;
};

}  // namespace tc
