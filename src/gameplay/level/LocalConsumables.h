#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "platform/engine/Component.h"
#include "runtime/ItemUnit.h"

namespace tc {

// Stands in for the player-data bridge until the publishing service keeps the balances: the
// consumables a new profile starts with, kept in memory for as long as the game scene lives,
// checked and spent by the bridge's rules.
class LocalConsumables : public platform::Component {
 public:
  // The starting inventory; types not listed start at 0.
  std::vector<ItemUnit> startingInventory;
  // The power-up bars' entries by shop tab, as the service's tabs would list them.
  struct ShopTab {
    ShopType shopType = ShopType::Default;
    std::vector<ConsumableType> entries;
    void Serialize(platform::Archive& a) { a.Field("shopType", shopType).Field("entries", entries); }
  };
  std::vector<ShopTab> shopTabs;
  // The consumables' view settings, answered when no provider of the game's answers them.
  std::string consumableSettingsPath = "config/consumable_settings.json";

  int32_t Balance(ConsumableType type) const;
  void SetBalance(ConsumableType type, int32_t count) { balances_[type] = count; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSyncConsumable(SyncConsumable& request);
  void OnSpendConsumable(const EvSpendConsumable& ev);
  void OnAddConsumable(const EvAddConsumable& ev);
  void OnSyncShopEntries(SyncShopEntries& request);
  void OnSyncConsumableDesc(SyncConsumableDesc& request);

  std::map<ConsumableType, int32_t> balances_;
  ConsumableSettings settings_;
};

}  // namespace tc
