/*
 * Answers balance, spend, add and shop-list events from an in-memory map filled in Awake, and
 * view-settings requests from a loaded settings file. The balance, spend, add and shop handlers
 * first ask whether the service knows the item type and step aside if it does; the settings
 * handler skips that check and only fills a description still missing. Spending and adding store
 * the new count before they broadcast the change, so a listener that asks back gets the updated
 * balance.
 */
#include "gameplay/level/LocalConsumables.h"

#include <algorithm>

#include "gameplay/profile/ConsumableEvents.h"
#include "platform/engine/Log.h"
#include "runtime/Format.h"

namespace tc {

namespace {
// Once the publishing service keeps the balances (its player-data bridge knows the type's
// id), this stand-in steps back, so nothing is answered or spent twice.
bool ServiceKeepsBalance(ConsumableType type) {
  // Asked again on each call rather than cached, so the answer can change while the scene runs.
  SyncItemId id;
  id.type = type;
  return EventManager::SyncBroadcast(id).itemId != 0;
}
}  // namespace

void LocalConsumables::Serialize(platform::Archive& a) {
  a.Field("startingInventory", startingInventory)
      .Field("shopTabs", shopTabs)
      .Field("consumableSettingsPath", consumableSettingsPath);
}

void LocalConsumables::Awake() {
  // Entries of the same type add up and negative counts add nothing: 3, 2 and -4 of one type give
  // 5.
  for (const ItemUnit& item : startingInventory) balances_[item.type] += std::max(0, item.count);
  if (!consumableSettingsPath.empty()) settings_.Load(consumableSettingsPath);
}

void LocalConsumables::OnEnable() {
  EventManager::Subscribe<&LocalConsumables::OnSyncConsumable>(this);
  EventManager::Subscribe<&LocalConsumables::OnSpendConsumable>(this);
  EventManager::Subscribe<&LocalConsumables::OnAddConsumable>(this);
  EventManager::Subscribe<&LocalConsumables::OnSyncShopEntries>(this);
  EventManager::Subscribe<&LocalConsumables::OnSyncConsumableDesc>(this);
}

void LocalConsumables::OnDisable() {
  EventManager::Unsubscribe<&LocalConsumables::OnSyncConsumable>(this);
  EventManager::Unsubscribe<&LocalConsumables::OnSpendConsumable>(this);
  EventManager::Unsubscribe<&LocalConsumables::OnAddConsumable>(this);
  EventManager::Unsubscribe<&LocalConsumables::OnSyncShopEntries>(this);
  EventManager::Unsubscribe<&LocalConsumables::OnSyncConsumableDesc>(this);
}

void LocalConsumables::OnSyncConsumableDesc(SyncConsumableDesc& request) {
  if (!request.desc) request.desc = settings_.Find(request.type);
}

void LocalConsumables::OnSyncShopEntries(SyncShopEntries& request) {
  if (ServiceKeepsBalance(ConsumableType::Coins)) return;
  for (const ShopTab& tab : shopTabs) {
    // The loop does not stop at a match: of two tabs with the same shop type the later one wins,
    // and without a match the request stays as it came.
    if (tab.shopType == request.shopType) request.entries = tab.entries;
  }
}

int32_t LocalConsumables::Balance(ConsumableType type) const {
  const auto it = balances_.find(type);
  return it == balances_.end() ? 0 : std::max(0, it->second);
}

void LocalConsumables::OnSyncConsumable(SyncConsumable& request) {
  if (ServiceKeepsBalance(request.type)) return;
  request.count = Balance(request.type);
}

void LocalConsumables::OnSpendConsumable(const EvSpendConsumable& ev) {
  if (ServiceKeepsBalance(ev.type)) return;
  if (ev.count <= 0 || Balance(ev.type) < ev.count) {
    // The not-enough windows come with the shop; until then the refusal is only logged.
    if (ev.showNotEnoughWindow)
      platform::Log::Warning(Format("Not enough {0} to spend {1}",
                                    static_cast<int32_t>(ev.type), ev.count));
    return;
  }
  // The callback runs before the deduction, so code it calls still reads the old balance; the
  // balance is then read again, which keeps a change the callback made.
  if (ev.onSpendConsumable) ev.onSpendConsumable();
  balances_[ev.type] = Balance(ev.type) - ev.count;
  const std::string reason = EnumUtils::ConvertIdToSentence(ev.info.reason);
  EventManager::Broadcast(EvConsumableChanged{reason});
  EventManager::Broadcast(EvConsumableSpent{ev.type, ev.count, ev.info});
}

void LocalConsumables::OnAddConsumable(const EvAddConsumable& ev) {
  if (ServiceKeepsBalance(ev.type)) return;
  if (ev.count <= 0) return;
  balances_[ev.type] = Balance(ev.type) + ev.count;
  EventManager::Broadcast(EvConsumableChanged{EnumUtils::ConvertIdToSentence(ev.info.reason)});
}

}  // namespace tc
