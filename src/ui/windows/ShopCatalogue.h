#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gameplay/field/ConsumableEvents.h"
#include "platform/engine/Archive.h"
#include "platform/sdk/NimbrelRecords.h"
#include "services/IapEvents.h"

namespace tc {

// How the shop shows one service bundle: matched to a shop entry by its label.
struct ShopBundleDesc {
  std::string bundleName;
  std::string icon;
  std::string title;
  std::string description;

  void Serialize(platform::Archive& a) {
    a.Field("bundleName", bundleName).Field("icon", icon).Field("title", title);
    a.Field("description", description);
  }
};

// A coin package's numbers as its row shows them.
struct InAppOffer {
  int32_t discountValue = 0;
  int32_t baseCount = 0;
  bool hasPromotionContent = false;
  // Empty when the row shows neither the sticker nor the new count.
  std::optional<std::string> stickerLabel;
  std::optional<std::string> newCount;

  static constexpr const char* kBestPackId = "com.dazarazovo.qzr.goldpack6";
  static constexpr int32_t kBestPackBonus = 200;

  static InAppOffer Of(const platform::Package& package, bool hasPromotion);
};

// What the shop tabs offer, worked out from the publishing service's data.
class ShopCatalogue {
 public:
  struct SoftRow {
    const platform::Bundle* bundle = nullptr;
    const ShopBundleDesc* desc = nullptr;
  };
  struct PackageRow {
    const platform::Package* package = nullptr;
    SyncIapInfo info;
    const platform::Promotion* promotionOrNull = nullptr;
  };

  // One row per entry of the service tab named like the shop type, with the first matching
  // desc whose bundle exists and does not give a tile set held in full. Logs when the tab is
  // missing.
  static std::vector<SoftRow> SoftCurrencyRows(ShopType shopType,
                                               const std::vector<ShopBundleDesc>& descs);
  // A bundle gives a tile set the player already holds in full. A tile set without a
  // full-set bundle counts as not held in full.
  static bool GivesTileSetHeldInFull(const platform::Bundle& bundle);
  // Real-money bundles: packages of two entities or more, in the ids' order. storeNotReady
  // becomes true when a package was left out because the store has not answered yet.
  static std::vector<PackageRow> BundlePackageRows(const std::vector<std::string>& productIds,
                                                   bool& storeNotReady);
  // Coin packs: packages whose first entity is coins, in the ids' order (storeNotReady as above).
  static std::vector<PackageRow> CoinPackageRows(const std::vector<std::string>& productIds,
                                                 bool& storeNotReady);
};

}  // namespace tc
