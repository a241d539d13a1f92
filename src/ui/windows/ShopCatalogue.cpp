/*
 * Works out what the shop can list: bundles for soft currency, packages of several items and
 * packages of coins. Each list keeps the order of its source and leaves out what cannot be sold,
 * so a result may be shorter than its input or empty. Package rows go through Sellable, which
 * joins the configured package with its store product and promotion. InAppOffer::Of separately
 * turns a package's discount label into the numbers and sticker to show.
 */
#include "ui/windows/ShopCatalogue.h"

#include <charconv>

#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Log.h"
#include "platform/sdk/Nimbrel.h"

namespace tc {

namespace {

// The label without its "%" signs as a whole number; a label that is none gives 0.
int32_t DiscountOf(const std::string& label) {
  // The whole rest must be a number: "20%" gives 20, while "12.5%" stops at the point and gives 0.
  // An empty label gives 0 too.
  std::string digits;
  for (char c : label) {
    if (c != '%') digits += c;
  }
  int32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  if (ec != std::errc() || ptr != end) {
    platform::Log::Warning("InAppShopElement: the discount label '" + label +
                           "' is not a whole number; no bonus");
    return 0;
  }
  return value;
}

SyncIapInfo AskIapInfo(const std::string& skuId) {
  SyncIapInfo request;
  request.skuId = skuId;
  return EventManager::SyncBroadcast(request);
}

// The package for a configured id, with its store product; nullopt when it cannot be sold.
// A store that has not answered its initialisation yet knows no product: that is no fault,
// and the caller hears of it to wait for the store.
std::optional<ShopCatalogue::PackageRow> Sellable(const platform::Package& package,
                                                  bool& storeNotReady) {
  // The flag is only ever raised, never cleared, so one caller can pass it through a whole loop
  // and must start it at false.
  ShopCatalogue::PackageRow row;
  row.package = &package;
  row.info = AskIapInfo(package.packageId);
  if (!row.info.answered) {
    storeNotReady = true;
    return std::nullopt;
  }
  if (!row.info.product) {
    platform::Log::Error("Product not found " + std::to_string(package.id));
    return std::nullopt;
  }
  // A known product that is not for sale now is left out without a log entry.
  if (!row.info.product->availableToPurchase) return std::nullopt;
  const auto& sdk = platform::Nimbrel::Instance();
  row.promotionOrNull = sdk.PromotionsObject.GetPackagePromotion(sdk.PackagesObject, package.packageId);
  return row;
}

}  // namespace

InAppOffer InAppOffer::Of(const platform::Package& package, bool hasPromotion) {
  InAppOffer offer;
  const std::string& label = package.discountLabel;
  // The best pack always shows its own bonus, whatever its label says.
  if (package.packageId == kBestPackId) {
    offer.discountValue = kBestPackBonus;
  } else if (!label.empty()) {
    offer.discountValue = DiscountOf(label);
  }
  const int32_t amount = package.Entities.empty() ? 0 : package.Entities.front().amount;
  // The bonus counts full hundreds only: 1250 at 20 gives 1250 + 20 * 12 = 1490, and an amount
  // below 100 gets none.
  offer.baseCount = amount + offer.discountValue * (amount / 100);
  offer.hasPromotionContent = !label.empty();
  // A label of exactly "0%" without a promotion leaves both strings unset.
  if (hasPromotion || label != "0%") {
    offer.stickerLabel = std::to_string(offer.discountValue) + "%";
    offer.newCount = std::to_string(amount);
  }
  return offer;
}

// One tile set held in full is enough to rule out the whole bundle. Full means the count of the
// set's own coin bundle in the Default shop; if that has no description, the set is passed over.
bool ShopCatalogue::GivesTileSetHeldInFull(const platform::Bundle& bundle) {
  for (const auto& entity : bundle.Entities) {
    const ConsumableType type = ConsumableDesc::GetConsumableType(entity.Id);
    if (!ConsumableDesc::IsTileSet(type)) continue;
    SyncBundleDesc full;
    full.bundleName = std::string(ToString(type));
    full.shopType = static_cast<int32_t>(ShopType::Default);
    full.priceType = ConsumableType::Coins;
    EventManager::SyncBroadcast(full);
    if (!full.desc) continue;
    SyncConsumable held(type);
    if (EventManager::SyncBroadcast(held).count >= full.desc->count) return true;
  }
  return false;
}

// Joins the tab's entries with `descs` by label. The rows point into `descs` and the game data, so
// both must outlive them.
std::vector<ShopCatalogue::SoftRow> ShopCatalogue::SoftCurrencyRows(
    ShopType shopType, const std::vector<ShopBundleDesc>& descs) {
  std::vector<SoftRow> rows;
  const auto& data = platform::Nimbrel::Instance().GameDataObject;
  const std::string name(ToString(shopType));
  const platform::Tab* tab = nullptr;
  for (const auto& t : data.Shop.Tabs) {
    if (t.Name == name) {
      tab = &t;
      break;
    }
  }
  if (!tab) {
    platform::Log::Error("Shop not found " + name);
    return rows;
  }
  for (const auto& entry : tab->Entries) {
    for (const auto& desc : descs) {
      if (desc.bundleName != entry.Label) continue;
      const platform::Bundle* bundle = data.GetBundle(entry.Id);
      if (!bundle || GivesTileSetHeldInFull(*bundle)) continue;
      rows.push_back({bundle, &desc});
      // One row per entry, even if several descriptions share its label.
      break;
    }
  }
  return rows;
}

std::vector<ShopCatalogue::PackageRow> ShopCatalogue::BundlePackageRows(
    const std::vector<std::string>& productIds, bool& storeNotReady) {
  std::vector<PackageRow> rows;
  const auto& packages = platform::Nimbrel::Instance().PackagesObject;
  for (const auto& id : productIds) {
    const platform::Package* package = packages.GetPackageByPackageId(id);
    // A single item is no bundle; unknown ids are skipped as well.
    if (!package || package->Entities.size() < 2) continue;
    if (auto row = Sellable(*package, storeNotReady)) rows.push_back(std::move(*row));
  }
  return rows;
}

std::vector<ShopCatalogue::PackageRow> ShopCatalogue::CoinPackageRows(
    const std::vector<std::string>& productIds, bool& storeNotReady) {
  std::vector<PackageRow> rows;
  const auto& packages = platform::Nimbrel::Instance().PackagesObject;
  SyncItemId coins;
  coins.type = ConsumableType::Coins;
  const int32_t coinsId = EventManager::SyncBroadcast(coins).itemId;
  for (const auto& id : productIds) {
    const platform::Package* package = packages.GetPackageByPackageId(id);
    // Only the first item decides, so coins must lead the package. The emptiness test has to come
    // before front().
    if (!package || package->Entities.empty() || package->Entities.front().id != coinsId) continue;
    if (auto row = Sellable(*package, storeNotReady)) rows.push_back(std::move(*row));
  }
  return rows;
}

}  // namespace tc
