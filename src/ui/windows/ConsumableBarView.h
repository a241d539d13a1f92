#pragma once

#include <cstdint>

#include "gameplay/field/ConsumableEvents.h"
#include "platform/engine/Component.h"
#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/Window.h"
#include "ui/WindowID.h"

namespace tc {

namespace platform {
class Transform;
}

// Where the coins counter is, for rewards that fly coins to it.
struct SyncCoinsPanelFind : Request {
  platform::Transform* view = nullptr;
};

// The HUD counter of one consumable: the balance the player should see (the service's balance
// plus its display offset), whether it is empty, and a buy button that steps aside while its
// own window is asked for or open.
class ConsumableBarView : public platform::Component {
 public:
  ConsumableType type{};
  IntEvent consumableCountChanged;
  BoolEvent isEmpty;
  // May be empty: the bar then ignores window events.
  platform::ObjectRef button;
  WindowID buyWindowID = WindowID::None;

  void Serialize(platform::Archive& a) override;

  virtual void UpdateState();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnConsumableChanged(const EvConsumableChanged& e);
  void OnOpenWindow(SyncOpenWindow& request);
  void OnWindowClosed(const EvWindowClosed& e);
  void OnSyncCoinsPanelFind(SyncCoinsPanelFind& request);
  void OnWindowStateChanged(WindowID id, bool closed);

  int levelHook_ = 0;
};

// Registers the HUD bars with the component registry.
void RegisterConsumableBars();

}  // namespace tc
