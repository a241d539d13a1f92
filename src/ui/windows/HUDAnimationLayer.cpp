/*
 * Turns a request to animate a gained consumable into a flying picture. For coins it builds a new
 * object under this layer, copies the icon's size, sprite and colour, and hands it to a
 * CurveAnimation; the source icon is only read. The target is found anew for each flight, and
 * requests sent while the layer is disabled are lost.
 */
#include "ui/windows/HUDAnimationLayer.h"

#include "events/EventManager.h"
#include "platform/engine/Archive.h"
#include "platform/present/Canvas.h"
#include "runtime/CurveAnimation.h"
#include "ui/windows/ConsumableBarView.h"

namespace tc {

void HUDAnimationLayer::Serialize(platform::Archive& a) {
  a.Field("coinTarget", coinTarget).Field("coinTemplate", coinTemplate);
}

void HUDAnimationLayer::Awake() {
  if (auto* canvas = GetComponent<platform::Canvas>()) canvas->SetSortingLayerName(kSortingLayer);
}

void HUDAnimationLayer::OnEnable() {
  EventManager::Subscribe<&HUDAnimationLayer::OnAddConsumableAnimation>(this);
}

void HUDAnimationLayer::OnDisable() {
  EventManager::Unsubscribe<&HUDAnimationLayer::OnAddConsumableAnimation>(this);
}

void HUDAnimationLayer::OnAddConsumableAnimation(
    const HUDAnimationEvents::EvAddConsumableAnimation& e) {
  if (e.type != ConsumableType::Coins || !e.icon) return;
  platform::Transform* target = nullptr;
  if (platform::GameObject* o = coinTarget.Resolve(*this)) {
    target = &o->GetTransform();
  } else {
    // Used only when coinTarget does not resolve. If no coins bar answers either, the view stays
    // null and the request is dropped before an object is created.
    SyncCoinsPanelFind find;
    target = EventManager::SyncBroadcast(find).view;
  }
  if (!target) return;
  // The copy is the icon's picture at the icon's place; it flies and destroys itself.
  platform::GameObject* copy = platform::GameObject::Create(e.icon->Name(), &GetTransform());
  auto* rect = copy->AddComponent<platform::RectTransform>();
  if (const auto* from = e.icon->GetComponent<platform::RectTransform>()) rect->sizeDelta = from->Size();
  auto* image = copy->AddComponent<platform::Image>();
  // The picture passes over live controls and must not catch the taps meant for them.
  image->raycastTarget = false;
  if (const auto* from = e.icon->GetComponent<platform::Image>()) {
    image->SetSprite(from->Sprite());
    image->color = from->color;
  }
  copy->GetTransform().SetPosition(e.icon->GetTransform().Position());
  auto* flight = copy->AddComponent<CurveAnimation>();
  // StartAnimation takes no arguments, so the target has to be in place before the call.
  flight->target = target;
  flight->StartAnimation();
  // Counts flights started; landing does not lower it.
  ++flights_;
}

}  // namespace tc
