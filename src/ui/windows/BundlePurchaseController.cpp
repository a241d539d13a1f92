/*
 * Buys a bundle and keeps its view in step with what the player holds. Two descriptions, one per
 * currency, are looked up before the first view update and stay as found until the next lookup,
 * while the held amount is asked for at each call. The shortfall and the auxiliary price are
 * worked out from both. A purchase goes through one helper, either directly or after auxiliary
 * currency has been spent and the missing base amount added, and its completion refreshes the
 * view.
 */
#include "ui/windows/BundlePurchaseController.h"

#include <algorithm>
#include <string>

#include "gameplay/profile/Consumables.h"
#include "platform/engine/Log.h"

namespace tc {

// The looked-up descriptions are not listed here, as Start finds them anew.
void BundlePurchaseController::Serialize(platform::Archive& a) {
  a.Field("type", type)
      .Field("shopType", shopType)
      .Field("currencyType", currencyType)
      .Field("auxCurrencyType", auxCurrencyType)
      .Field("location", location)
      .Field("bundleItem1Count", bundleItem1Count)
      .Field("bundlePriceForBaseCurrency", bundlePriceForBaseCurrency)
      .Field("bundlePriceFoxAuxCurrency", bundlePriceFoxAuxCurrency)
      .Field("missingCurrencyCount", missingCurrencyCount)
      .Field("currencyCount", currencyCount)
      .Field("purchaseForBaseCurrencyAvailable", purchaseForBaseCurrencyAvailable)
      .Field("purchaseForAuxCurrencyAvailable", purchaseForAuxCurrencyAvailable)
      .Field("onTransactionComplete", onTransactionComplete);
}

void BundlePurchaseController::Start() {
  FindBundles();
  UpdateView();
}

std::optional<BundleDesc> BundlePurchaseController::FindBundle(ConsumableType priceType) const {
  SyncBundleDesc request;
  request.bundleName = ToString(type);
  request.shopType = static_cast<int32_t>(shopType);
  request.priceType = priceType;
  return EventManager::SyncBroadcast(request).desc;
}

// Both results are cleared first, so a currency switched to None leaves no bundle from the
// previous lookup behind.
void BundlePurchaseController::FindBundles() {
  bundleDescForBaseCurrencyOrNull.reset();
  bundleDescForAuxCurrencyOrNull.reset();
  if (currencyType != ConsumableType::None) bundleDescForBaseCurrencyOrNull = FindBundle(currencyType);
  if (auxCurrencyType != ConsumableType::None) {
    bundleDescForAuxCurrencyOrNull = FindBundle(auxCurrencyType);
  }
}

int32_t BundlePurchaseController::GetPrice() const {
  if (!bundleDescForBaseCurrencyOrNull) return 999;
  return ConsumableHelper::GetBundlePrice(bundleDescForBaseCurrencyOrNull->bundleId);
}

int32_t BundlePurchaseController::CurrencyCount() const {
  SyncConsumable held(currencyType);
  return EventManager::SyncBroadcast(held).count;
}

int32_t BundlePurchaseController::MissingCurrencyCount() const {
  if (!bundleDescForBaseCurrencyOrNull) return 0;
  // A surplus counts as nothing missing: a price of 50 with 30 held gives 20, with 70 held 0 and
  // not -20.
  return std::max(0, bundleDescForBaseCurrencyOrNull->price - CurrencyCount());
}

int32_t BundlePurchaseController::PriceForMissingCurrency() const {
  const int32_t missing = MissingCurrencyCount();
  const auto& base = bundleDescForBaseCurrencyOrNull;
  const auto& aux = bundleDescForAuxCurrencyOrNull;
  // The check on the base price also guards the division below against zero.
  if (!aux || aux->bundleId == 0 || !base || missing < 1 || base->price < 1) return 0;
  // Multiplying before dividing keeps the proportion: an auxiliary price of 30 with 20 of 50
  // missing gives 600 / 50 = 12. The product is taken in 64 bits because two int32 values can
  // overflow 32.
  return static_cast<int32_t>(static_cast<int64_t>(aux->price) * missing / base->price);
}

void BundlePurchaseController::UpdateView() {
  const int32_t missing = MissingCurrencyCount();
  currencyCount.Invoke(std::to_string(CurrencyCount()));
  missingCurrencyCount.Invoke({FormatArg(missing)});
  if (bundleDescForBaseCurrencyOrNull) {
    bundlePriceForBaseCurrency.Invoke(std::to_string(bundleDescForBaseCurrencyOrNull->price));
    bundleItem1Count.Invoke(std::to_string(bundleDescForBaseCurrencyOrNull->count));
  }
  bundlePriceFoxAuxCurrency.Invoke(std::to_string(PriceForMissingCurrency()));
  // Without a base bundle the base button would buy nothing.
  purchaseForBaseCurrencyAvailable.Invoke(missing == 0 && bundleDescForBaseCurrencyOrNull);
  // At most one of the two buttons is available, since one needs a shortfall of zero and the other
  // a positive one.
  purchaseForAuxCurrencyAvailable.Invoke(missing > 0 && bundleDescForAuxCurrencyOrNull);
}

void BundlePurchaseController::BuyBundle() {
  if (!bundleDescForBaseCurrencyOrNull) return;
  const int32_t bundleId = bundleDescForBaseCurrencyOrNull->bundleId;
  platform::Log::Debug(std::to_string(bundleId));
  // The callback may arrive after this component is gone, so the life token is checked before any
  // member is touched.
  consumableHelper.BuyBundle(bundleId, TransactionInfo(PlayerDataUpdateReason::ItemBought, location),
                             nullptr, [this, life = Life()] {
                               if (life.Alive()) OnTransactionCompleted();
                             });
}

void BundlePurchaseController::BuyWithAuxCurrency() {
  const int32_t price = PriceForMissingCurrency();
  // Kept: the add covers what was missing at the click.
  const int32_t missing = MissingCurrencyCount();
  // Nothing to pay in the auxiliary currency, as when the base currency suffices, leads to the
  // plain purchase.
  if (price <= 0) {
    BuyBundle();
    return;
  }
  const TransactionInfo info(PlayerDataUpdateReason::ItemBought, location);
  // The order matters: the add runs only from the spend's callback, and the purchase follows the
  // add. With 30 of 50 held and a price of 12, the steps are 12 auxiliary spent, 20 base added,
  // then the bundle bought for 50.
  consumableHelper.SpendConsumable(auxCurrencyType, price, info, nullptr,
                                   [this, life = Life(), missing, info] {
                                     if (!life.Alive()) return;
                                     EventManager::Broadcast(
                                         EvAddConsumable{missing, 0, currencyType, info});
                                     // BuyBundle uses this same helper again, so the finished
                                     // spend is reset first.
                                     consumableHelper.Reset();
                                     BuyBundle();
                                   });
}

void BundlePurchaseController::OnTransactionCompleted() {
  // The view comes first, so listeners of the event find the counts already refreshed.
  UpdateView();
  onTransactionComplete.Invoke();
}

}  // namespace tc
