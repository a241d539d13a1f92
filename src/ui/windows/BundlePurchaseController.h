#pragma once

#include <cstdint>
#include <optional>

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/profile/ConsumableHelper.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Component.h"
#include "platform/present/ActionEvent.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

// Buys one service bundle (named after `type` in the `shopType` tab, priced in
// `currencyType`) outside the shop, and shows its price and what the player lacks. When the
// base currency falls short, the auxiliary currency can cover the missing part first.
class BundlePurchaseController : public platform::Component {
 public:
  ConsumableType type = ConsumableType::None;
  ShopType shopType = ShopType::Default;
  ConsumableType currencyType = ConsumableType::Coins;
  ConsumableType auxCurrencyType = ConsumableType::None;
  PlayerDataUpdateLocation location = PlayerDataUpdateLocation::None;
  StringEvent bundleItem1Count;
  StringEvent bundlePriceForBaseCurrency;
  StringEvent bundlePriceFoxAuxCurrency;
  ObjectsArrayEvent missingCurrencyCount;
  StringEvent currencyCount;
  BoolEvent purchaseForBaseCurrencyAvailable;
  BoolEvent purchaseForAuxCurrencyAvailable;
  platform::ActionEvent onTransactionComplete;

  // The sum of the base bundle's prices; 999 without a base bundle.
  int32_t GetPrice() const;
  int32_t CurrencyCount() const;
  int32_t MissingCurrencyCount() const;
  // What the missing base currency costs in the auxiliary one, rounded down.
  int32_t PriceForMissingCurrency() const;

  // The buy buttons.
  void BuyBundle();
  void BuyWithAuxCurrency();

  // Looks the bundles up again (done on the first frame; a change of type or tab needs it).
  void FindBundles();
  virtual void UpdatePrice() {}
  virtual void UpdateView();

  const std::optional<BundleDesc>& BaseBundle() const { return bundleDescForBaseCurrencyOrNull; }
  const std::optional<BundleDesc>& AuxBundle() const { return bundleDescForAuxCurrencyOrNull; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

  std::optional<BundleDesc> bundleDescForBaseCurrencyOrNull;
  std::optional<BundleDesc> bundleDescForAuxCurrencyOrNull;
  ConsumableHelper consumableHelper{false, false};

 private:
  std::optional<BundleDesc> FindBundle(ConsumableType priceType) const;
  void OnTransactionCompleted();
};

}  // namespace tc
