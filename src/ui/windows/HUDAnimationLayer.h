#pragma once

#include "gameplay/profile/Consumables.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/present/ObjectRef.h"

namespace tc {

struct HUDAnimationEvents {
  // Fly a copy of `icon` to the HUD counter of `type`.
  struct EvAddConsumableAnimation {
    ConsumableType type = ConsumableType::None;
    platform::GameObject* icon = nullptr;
  };
};

// An overlay over the windows where coin icons fly from a shop row to the coins bar.
class HUDAnimationLayer : public platform::Component {
 public:
  static constexpr const char* kSortingLayer = "OverWindows";

  // Where the coins land; the coins bar answering SyncCoinsPanelFind when empty.
  platform::ObjectRef coinTarget;
  platform::TemplateRef coinTemplate;  // kept for the template; the flight copies the icon

  void Serialize(platform::Archive& a) override;

  int32_t Flights() const { return flights_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnAddConsumableAnimation(const HUDAnimationEvents::EvAddConsumableAnimation& e);
  int32_t flights_ = 0;
};

}  // namespace tc
