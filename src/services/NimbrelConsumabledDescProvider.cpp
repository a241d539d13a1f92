#include "services/NimbrelConsumabledDescProvider.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tc {

void NimbrelConsumabledDescProvider::Serialize(platform::Archive& a) {
  a.Field("consumableSettings", consumableSettingsPath);
}

bool NimbrelConsumabledDescProvider::Load() {
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) return false;
  std::string error;
  const auto text = engine->ReadData(consumableSettingsPath, &error);
  if (!text) {
    platform::Log::Error(error);
    return false;
  }
  try {
    ConsumableSettings read;
    platform::FromJson(platform::ParseJson(*text, consumableSettingsPath), read,
                       consumableSettingsPath);
    consumableSettings = std::move(read);
  } catch (const std::exception& e) {
    platform::Log::Error(e.what());
    return false;
  }
  return true;
}

void NimbrelConsumabledDescProvider::Awake() {
  Load();
  EventManager::Subscribe<&NimbrelConsumabledDescProvider::OnSyncConsumableDesc>(this);
}

void NimbrelConsumabledDescProvider::OnDestroy() {
  EventManager::Unsubscribe<&NimbrelConsumabledDescProvider::OnSyncConsumableDesc>(this);
}

void NimbrelConsumabledDescProvider::OnSyncConsumableDesc(SyncConsumableDesc& r) {
  for (const auto& desc : consumableSettings.consumableSettings) {
    if (desc.type == r.type) {
      r.desc = &desc;  // the first entry wins
      return;
    }
  }
}

}  // namespace tc
