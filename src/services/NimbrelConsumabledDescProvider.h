#pragma once

#include <string>

#include "gameplay/profile/ConsumableEvents.h"
#include "platform/engine/Component.h"

namespace tc {

// Answers the view settings of a consumable from the consumable settings data file.
class NimbrelConsumabledDescProvider : public platform::Component {
 public:
  static constexpr const char* kDefaultPath = "config/consumable_settings.json";

  std::string consumableSettingsPath = kDefaultPath;
  ConsumableSettings consumableSettings;

  void Serialize(platform::Archive& a) override;
  // Reads the data file; false with the error logged when it cannot.
  bool Load();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnSyncConsumableDesc(SyncConsumableDesc& r);
};

}  // namespace tc
