/*
 * Fills the two windows a player meets when a power-up runs out: the video offer and the purchase.
 * Both get their power-up from outside, through Init or SetPowerUp, and look its description up by
 * a synchronous request. Each sends one timer event when enabled and the opposite one when
 * disabled. The video offer hands its outcome to listeners on the Window beside it, while the
 * purchase window builds on BundlePurchaseController and adds the name, description and icon.
 */
#include "ui/windows/PowerUpWindows.h"

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "runtime/Format.h"
#include "runtime/GlobalTimer.h"
#include "runtime/TimerUtils.h"
#include "services/AdPayloads.h"
#include "ui/Window.h"

namespace tc {

namespace {

// May return null; callers then leave their texts and icon as they are.
const ConsumableDesc* DescOf(ConsumableType type) {
  SyncConsumableDesc request;
  request.type = type;
  return EventManager::SyncBroadcast(request).desc;
}

}  // namespace

// --- AdPowerupWindow ---

void AdPowerupWindow::Serialize(platform::Archive& a) {
  a.Field("text", text).Field("shopButtonText", shopButtonText).Field("watchButton", watchButton);
}

// The translated title is put into both texts. The watch button is enabled and the reward
// requested even when there is no description, so only the wording depends on it. The request
// always names InLevel as its place.
void AdPowerupWindow::Init(ConsumableType powerUpType) {
  if (const ConsumableDesc* desc = DescOf(powerUpType)) {
    const std::string title = TimerUtils::Text(desc->textTitle, "Booster");
    text.Invoke(Format(TimerUtils::Text("ui_window_ad_powerup_text", "NO_TRANSLATION"), title));
    shopButtonText.Invoke(Format(TimerUtils::Text("ui_window_ad_powerup_getmore_btn", "NO_TRANSLATION"), title));
  }
  SetWatchInteractable(true);
  EventManager::Broadcast(
      EvAdRequestReward{EnumUtils::ConvertIdToSentence(PlayerDataUpdateLocation::InLevel),
                        EnumUtils::ConvertIdToSentence(powerUpType)});
}

// Must stay paired with the event in OnDisable, or the level's clocks would remain stopped after
// the window closes.
void AdPowerupWindow::OnEnable() {
  EventManager::Broadcast(EvToggleGameTimer{false, true});
  EventManager::Subscribe<&AdPowerupWindow::OnAdAvailabilityChanged>(this);
}

void AdPowerupWindow::OnDisable() {
  EventManager::Broadcast(EvToggleGameTimer{true, true});
  EventManager::Unsubscribe<&AdPowerupWindow::OnAdAvailabilityChanged>(this);
}

void AdPowerupWindow::OnAdAvailabilityChanged(const EvAdAvailabilityChanged& ev) {
  LogUtils::LogError(ev.available ? "RewardVideo" : "RewardVideo unavailable");
  if (ev.available) SetWatchInteractable(true);
}

void AdPowerupWindow::SetWatchInteractable(bool on) {
  if (auto* b = watchButton.Get<platform::Selectable>(*this)) b->SetInteractable(on);
}

// The close lists belong to the Window component on the same object; without one the listener is
// dropped. Life() ties the listener to this component.
void AdPowerupWindow::AddForwardCloseListener(std::function<void()> listener) {
  if (auto* window = GetComponent<Window>()) window->forwardActionsOnClose.AddListener(std::move(listener), Life());
}

void AdPowerupWindow::AddBackwardCloseListener(std::function<void()> listener) {
  if (auto* window = GetComponent<Window>()) window->backwardActionsOnClose.AddListener(std::move(listener), Life());
}

// Clears both directions at once, since closing one way must not leave the other way's listener
// for the next opening.
void AdPowerupWindow::RemoveCloseListeners() {
  if (auto* window = GetComponent<Window>()) {
    window->forwardActionsOnClose.RemoveRuntimeListeners();
    window->backwardActionsOnClose.RemoveRuntimeListeners();
  }
}

// --- BuyPowerUpWindow ---

void BuyPowerUpWindow::Serialize(platform::Archive& a) {
  BundlePurchaseController::Serialize(a);
  a.Field("powerUpName", powerUpName)
      .Field("powerUpDesc", powerUpDesc)
      .Field("powerUpDescArgs", powerUpDescArgs)
      .Field("iconType", iconType)
      .Field("icon", icon);
}

void BuyPowerUpWindow::OnEnable() { EventManager::Broadcast(EvToggleGameTimer{false, true}); }

void BuyPowerUpWindow::OnDisable() { EventManager::Broadcast(EvToggleGameTimer{true, true}); }

// From here on SetPowerUp refreshes at once; before this it only stores its arguments.
void BuyPowerUpWindow::Start() {
  started_ = true;
  BundlePurchaseController::Start();
}

void BuyPowerUpWindow::SetPowerUp(ConsumableType powerUpType, ShopType tab) {
  type = powerUpType;
  shopType = tab;
  // Set after the first frame: the bundles of the new power-up are looked up now.
  if (started_) {
    // The lookup comes before the redraw, so the view is not drawn from the previous power-up's
    // bundles.
    FindBundles();
    UpdateView();
  }
}

void BuyPowerUpWindow::AddTransactionCompleteListener(std::function<void()> listener) {
  onTransactionComplete.AddListener(std::move(listener), Life());
}

// The base draws first, then the power-up's own parts are added. Without a description those are
// skipped, but the location is still set.
void BuyPowerUpWindow::UpdateView() {
  BundlePurchaseController::UpdateView();
  if (const ConsumableDesc* desc = DescOf(type)) {
    if (auto* image = icon.Get<platform::Image>(*this)) {
      const std::string& sprite = desc->GetIconByType(iconType);
      if (!sprite.empty()) image->SetSprite(sprite);
    }
    powerUpName.Invoke(desc->textTitle);
    powerUpDesc.Invoke(desc->textDesc);
    SyncPowerUpParameter parameter(type);
    powerUpDescArgs.Invoke({FormatArg(EventManager::SyncBroadcast(parameter).parameter)});
  }
  // Translates the shop tab into the place recorded for player data, for example OutOfMoves into
  // OutOfMovesScreen. A tab not listed keeps the previous location.
  switch (shopType) {
    case ShopType::PreLevelScreen: location = PlayerDataUpdateLocation::PreLevelScreen; break;
    case ShopType::FailedScreen: location = PlayerDataUpdateLocation::FailedScreen; break;
    case ShopType::InLevel: location = PlayerDataUpdateLocation::InLevel; break;
    case ShopType::OutOfMoves: location = PlayerDataUpdateLocation::OutOfMovesScreen; break;
    default: break;
  }
}

}  // namespace tc
