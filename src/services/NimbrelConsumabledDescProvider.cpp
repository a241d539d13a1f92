/*
 * Loads the consumable settings when the component awakes and answers description requests from
 * them until it is destroyed.
 */
#include "services/NimbrelConsumabledDescProvider.h"

namespace tc {

void NimbrelConsumabledDescProvider::Serialize(platform::Archive& a) {
  a.Field("consumableSettings", consumableSettingsPath);
}

bool NimbrelConsumabledDescProvider::Load() { return consumableSettings.Load(consumableSettingsPath); }

void NimbrelConsumabledDescProvider::Awake() {
  Load();
  EventManager::Subscribe<&NimbrelConsumabledDescProvider::OnSyncConsumableDesc>(this);
}

void NimbrelConsumabledDescProvider::OnDestroy() {
  EventManager::Unsubscribe<&NimbrelConsumabledDescProvider::OnSyncConsumableDesc>(this);
}

// A type that isn't in the settings leaves the request's desc as the sender or another listener
// set it.
void NimbrelConsumabledDescProvider::OnSyncConsumableDesc(SyncConsumableDesc& r) {
  if (const ConsumableDesc* desc = consumableSettings.Find(r.type)) r.desc = desc;
}

}  // namespace tc
