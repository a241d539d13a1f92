/*
 * Keeps one consumable's counter and buy button in step with the rest of the game. Every path that
 * touches the number ends in UpdateState, which asks for the balance anew instead of trusting the
 * event that woke it. Window requests and closings both end in OnWindowStateChanged, which
 * switches the button. The bus subscriptions and the level hook are taken in OnEnable and must all
 * be given back in OnDisable.
 */
#include "ui/windows/ConsumableBarView.h"

#include "gameplay/profile/Consumables.h"
#include "platform/engine/Archive.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Widgets.h"
#include "ui/windows/LifeBarView.h"

namespace tc {

void ConsumableBarView::Serialize(platform::Archive& a) {
  a.Field("type", type)
      .Field("consumableCountChanged", consumableCountChanged)
      .Field("isEmpty", isEmpty)
      .Field("button", button)
      .Field("buyWindowID", buyWindowID);
}

void ConsumableBarView::OnEnable() {
  EventManager::Subscribe<&ConsumableBarView::OnConsumableChanged>(this);
  EventManager::Subscribe<&ConsumableBarView::OnOpenWindow>(this);
  EventManager::Subscribe<&ConsumableBarView::OnWindowClosed>(this);
  EventManager::Subscribe<&ConsumableBarView::OnSyncCoinsPanelFind>(this);
  // The level's own notices are asked for outside the bus.
  levelHook_ = LevelShowWindowHook().Add([this](SyncOpenWindow& request) { OnOpenWindow(request); });
  // Changes made while the bar was disabled were not heard, so the number is fetched again.
  UpdateState();
}

void ConsumableBarView::OnDisable() {
  EventManager::Unsubscribe<&ConsumableBarView::OnConsumableChanged>(this);
  EventManager::Unsubscribe<&ConsumableBarView::OnOpenWindow>(this);
  EventManager::Unsubscribe<&ConsumableBarView::OnWindowClosed>(this);
  EventManager::Unsubscribe<&ConsumableBarView::OnSyncCoinsPanelFind>(this);
  // The hook is removed by the id that Add returned; 0 stands for no hook held.
  LevelShowWindowHook().Remove(levelHook_);
  levelHook_ = 0;
}

void ConsumableBarView::Start() { UpdateState(); }

void ConsumableBarView::UpdateState() {
  SyncConsumable s(type);
  EventManager::SyncBroadcast(s);
  // A balance of 150 with an offset of -50 shows 100. Emptiness is judged on this sum too, so 5
  // with an offset of -5 counts as empty.
  const int32_t shown = s.count + s.localDetla;
  consumableCountChanged.Invoke(shown);
  isEmpty.Invoke(shown == 0);
}

void ConsumableBarView::OnConsumableChanged(const EvConsumableChanged&) { UpdateState(); }

// Any request counts, also one refused because the window is already open.
void ConsumableBarView::OnOpenWindow(SyncOpenWindow& request) {
  OnWindowStateChanged(request.id, false);
}

void ConsumableBarView::OnWindowClosed(const EvWindowClosed& e) {
  if (e.window) OnWindowStateChanged(e.window->id, true);
}

void ConsumableBarView::OnSyncCoinsPanelFind(SyncCoinsPanelFind& request) {
  // Bars of other types leave the request untouched, so the asker must expect a null view.
  if (type == ConsumableType::Coins) request.view = &GetGameObject().GetTransform();
}

void ConsumableBarView::OnWindowStateChanged(WindowID id, bool closed) {
  if (button.Empty() || id != buyWindowID) return;
  auto* pressable = button.Get<platform::Button>(*this);
  if (!pressable) return;
  // The flag doubles as the new button state: a request passes false and a closing passes true, so
  // the button stays off until a window with the same id reports that it closed.
  pressable->SetInteractable(closed);
  if (auto* image = pressable->GetGameObject().GetComponent<platform::Image>()) {
    image->SetImageEnabled(closed);
  }
}

void RegisterConsumableBars() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<ConsumableBarView>("ConsumableBarView");
  registry.Register<LifeBarView>("LifeBarView");
}

}  // namespace tc
