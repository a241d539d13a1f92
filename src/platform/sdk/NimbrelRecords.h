/*
 * Plain structs that carry the service's data, each with a Serialize that pairs a JSON key with
 * the field it belongs to. Records nest by value: a GameDataRecord holds currencies, items,
 * bundles and a shop, a shop holds tabs, and a tab holds entries. Between those lists they refer
 * to each other only by number, so a bundle price carries a currency id and not a Currency. The
 * structs check nothing themselves; ServiceCatalogue::Parse tests the ids of currencies, items and
 * bundles after reading. Parts with no struct of their own are kept as raw Json.
 */
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/Archive.h"

namespace tc::platform {

// The publishing service's records as its messages carry them; the JSON keys are the field
// names. The local stand-in reads its catalogue in the same form.

enum class GameDataType : int32_t {
  UNKNOWN = 0,
  CURRENCY = 1,
  ITEM = 2,
  GACHA = 3,
  UNIQUEITEM = 4,
  BUNDLE = 5,
  PACKAGE = 6,
  NONE = 7,
};

// Exact comparison with the upper-case names; anything else is UNKNOWN.
GameDataType GameDataTypeFromText(std::string_view text);

enum class EnumAdType : int32_t { RewardVideo = 0, Interstitial = 1, MoreApps = 2, Banner = 3, Unknown = 4 };

struct Currency {
  int32_t id = 0;
  std::string name;
  int32_t type = 0;
  std::string imageUrl;
  std::string displayName;
  std::string displayDescription;
  int32_t limit = 0;

  // The strings are the wire format: renaming a member is harmless, while changing a key changes
  // which JSON is understood. A field added to the struct but not listed here is neither read nor
  // written.
  void Serialize(Archive& a) {
    a.Field("id", id).Field("name", name).Field("type", type).Field("imageUrl", imageUrl);
    a.Field("displayName", displayName).Field("displayDescription", displayDescription);
    a.Field("limit", limit);
  }
};

// Serialize is not virtual, so the one declared here hides the base's. Calling it through a
// Currency reference handles the base fields alone and leaves out the balance, delta and overflow.
struct PlayerCurrency : Currency {
  int32_t currentBalance = 0;
  int32_t delta = 0;
  int32_t overflow = 0;

  void Serialize(Archive& a) {
    // The base is called on the same archive and not passed as a field, so its keys sit beside
    // currentBalance in one flat object.
    Currency::Serialize(a);
    a.Field("currentBalance", currentBalance).Field("delta", delta).Field("overflow", overflow);
  }
};

struct Item {
  int32_t id = 0;
  std::string name;
  int32_t type = 0;
  std::string imageUrl;
  std::string reportingName;
  std::string displayName;
  std::string displayDescription;
  bool isGacha = false;
  // Held as raw Json, so its inner layout can change without a change to this struct.
  Json gachaEntities;
  Json properties;
  int32_t limit = 0;
  bool isUnique = false;

  void Serialize(Archive& a) {
    a.Field("id", id).Field("name", name).Field("type", type).Field("imageUrl", imageUrl);
    a.Field("reportingName", reportingName).Field("displayName", displayName);
    a.Field("displayDescription", displayDescription).Field("isGacha", isGacha);
    a.Field("gachaEntities", gachaEntities).Field("properties", properties);
    a.Field("limit", limit).Field("isUnique", isUnique);
  }
};

struct PlayerItem : Item {
  int32_t amount = 0;
  int32_t delta = 0;
  int32_t value = 0;
  int32_t overflow = 0;

  void Serialize(Archive& a) {
    // As in PlayerCurrency, the inherited keys and the four below share one object.
    Item::Serialize(a);
    a.Field("amount", amount).Field("delta", delta).Field("value", value);
    a.Field("overflow", overflow);
  }
};

struct BundlePrice {
  // This key starts with a capital, unlike those of Currency and Item; the case has to match the
  // message exactly.
  int32_t CurrencyId = 0;
  int32_t Value = 0;
  void Serialize(Archive& a) { a.Field("CurrencyId", CurrencyId).Field("Value", Value); }
};

struct BundleEntity {
  int32_t Id = 0;
  // ServiceCatalogue::Parse rejects a bundle with another text here, which lets the store treat
  // whatever is not "CURRENCY" as an item.
  std::string Type;  // "CURRENCY" or "ITEM"
  int32_t Amount = 0;
  void Serialize(Archive& a) { a.Field("Id", Id).Field("Type", Type).Field("Amount", Amount); }
};

struct Bundle {
  int32_t Id = 0;
  std::string Name;
  std::vector<BundlePrice> Prices;
  std::vector<BundleEntity> Entities;
  std::string ImageUrl;
  std::string DisplayName;
  std::string DisplayDescription;
  // Lower case among capitalised neighbours; the key below follows the same spelling.
  Json properties;

  void Serialize(Archive& a) {
    a.Field("Id", Id).Field("Name", Name).Field("Prices", Prices).Field("Entities", Entities);
    a.Field("ImageUrl", ImageUrl).Field("DisplayName", DisplayName);
    a.Field("DisplayDescription", DisplayDescription).Field("properties", properties);
  }
};

struct Entry {
  int32_t Id = 0;  // a bundle id
  std::string Type;
  std::string Label;
  int32_t Position = 0;
  Json ImageEntries;
  Json properties;

  void Serialize(Archive& a) {
    a.Field("Id", Id).Field("Type", Type).Field("Label", Label).Field("Position", Position);
    a.Field("ImageEntries", ImageEntries).Field("properties", properties);
  }
};

struct Tab {
  std::string Name;
  std::vector<Entry> Entries;
  Json ImageEntries;
  Json properties;

  void Serialize(Archive& a) {
    a.Field("Name", Name).Field("Entries", Entries).Field("ImageEntries", ImageEntries);
    a.Field("properties", properties);
  }
};

struct Shop {
  std::vector<Tab> Tabs;
  void Serialize(Archive& a) { a.Field("Tabs", Tabs); }
};

struct PackageEntity {
  int32_t id = 0;
  std::string type;
  int32_t amount = 0;

  // Worked out from the text at each call, so the text stays as received even when it has no enum
  // value: "ITEM" gives ITEM, while "Item" gives UNKNOWN.
  GameDataType Type() const { return GameDataTypeFromText(type); }
  void Serialize(Archive& a) { a.Field("id", id).Field("type", type).Field("amount", amount); }
};

struct Package {
  int32_t id = 0;
  std::string packageId;  // the store's product id
  std::string discountLabel;
  std::string ImageUrl;
  std::string displayName;
  std::string displayDescription;
  std::vector<PackageEntity> Entities;
  Json properties;

  void Serialize(Archive& a) {
    a.Field("id", id).Field("packageId", packageId).Field("discountLabel", discountLabel);
    a.Field("ImageUrl", ImageUrl).Field("displayName", displayName);
    a.Field("displayDescription", displayDescription).Field("Entities", Entities);
    a.Field("properties", properties);
  }
};

struct PromotionEntity {
  int32_t id = 0;
  std::string type;
  int32_t amount = 0;
  void Serialize(Archive& a) { a.Field("id", id).Field("type", type).Field("amount", amount); }
};

struct Promotion {
  int32_t id = 0;
  std::string name;
  int32_t amountPurchased = 0;
  int32_t maxPurchase = 0;
  std::string label;
  int64_t startDate = 0;
  int64_t endDate = 0;
  std::vector<PromotionEntity> AffectedEntities;
  std::vector<PromotionEntity> ExtraEntities;
  std::vector<PromotionEntity> PriceOverride;
  Json gameAssets;
  bool hasSplashscreen = false;

  void Serialize(Archive& a) {
    a.Field("id", id).Field("name", name).Field("amountPurchased", amountPurchased);
    a.Field("maxPurchase", maxPurchase).Field("label", label).Field("startDate", startDate);
    a.Field("endDate", endDate).Field("AffectedEntities", AffectedEntities);
    a.Field("ExtraEntities", ExtraEntities).Field("PriceOverride", PriceOverride);
    a.Field("gameAssets", gameAssets).Field("hasSplashscreen", hasSplashscreen);
  }
};

// The game data message's content.
struct GameDataRecord {
  // Bundles name entries of the two lists before it by id, so removing a currency or item that a
  // bundle still uses makes the catalogue fail to parse.
  std::vector<Currency> Currencies;
  std::vector<Item> Items;
  std::vector<Bundle> Bundles;
  Shop shop;

  void Serialize(Archive& a) {
    a.Field("Currencies", Currencies).Field("Items", Items).Field("Bundles", Bundles);
    // The one key here that differs from its member's name: the JSON says "Shop", the member is
    // shop.
    a.Field("Shop", shop);
  }
};

}  // namespace tc::platform
