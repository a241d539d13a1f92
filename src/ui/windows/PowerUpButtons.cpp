/*
 * Turns game state into widget events for the power-up bar and the automatic hint's switch.
 * PowerUpButtonsGroup::Awake clones one button per shop entry and fills in its type. A button
 * pulls its stock, lock, cooldown and video counters by synchronous requests, then follows events
 * while it is enabled. RefreshView draws from the stored fields, so handlers change a field first
 * and refresh after. Taps do not touch stock or selection here: they broadcast a request or open
 * the purchase window, and the outcome returns as an event. RegisterPowerUpButtons exposes the
 * components and their tap methods by name.
 */
#include "ui/windows/PowerUpButtons.h"

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/story/TutorialAnchor.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "ui/Tooltips.h"
#include "ui/Window.h"
#include "ui/WindowContexts.h"
#include "ui/windows/PowerUpWindows.h"

namespace tc {

namespace {

// A listener writes the answer into the request itself. Besides a button's own type, this is asked
// about BoosterForAd and InfinitePowerups, which act as feature switches shared by the buttons.
bool FeatureLocked(ConsumableType type) {
  SyncFeatureIsLocked request;
  request.type = type;
  return EventManager::SyncBroadcast(request).locked;
}

}  // namespace

// --- PowerUpButtonController ---

void PowerUpButtonController::Serialize(platform::Archive& a) {
  a.Field("type", type)
      .Field("shopType", shopType)
      .Field("soundOnTap", soundOnTap)
      .Field("iconType", iconType)
      .Field("icon", icon)
      .Field("background", background)
      .Field("disabledIconColor", disabledIconColor)
      .Field("tutorialAnchor", tutorialAnchor)
      .Field("showCount", showCount)
      .Field("zeroCount", zeroCount)
      .Field("watchToRun", watchToRun)
      .Field("powerUpCount", powerUpCount)
      .Field("powerUpCooldownProgress", powerUpCooldownProgress)
      .Field("isUnlocked", isUnlocked)
      .Field("isUnavailable", isUnavailable)
      .Field("isInfinite", isInfinite)
      .Field("powerUpSelected", powerUpSelected)
      .Field("updateTooltipText", updateTooltipText)
      .Field("updateTooltipParameters", updateTooltipParameters)
      .Field("canShowToolTip", canShowToolTip)
      .Field("alwaysShowCount", alwaysShowCount)
      .Field("button", button);
}

// Events missed while disabled are made up for by Initialize, which pulls stock, lock and cooldown
// afresh. Each subscription needs its counterpart in OnDisable.
void PowerUpButtonController::OnEnable() {
  EventManager::Subscribe<&PowerUpButtonController::OnConsumableChanged>(this);
  EventManager::Subscribe<&PowerUpButtonController::OnPreLevelPowerUpChanged>(this);
  EventManager::Subscribe<&PowerUpButtonController::OnGameModeStatusChanged>(this);
  EventManager::Subscribe<&PowerUpButtonController::OnCooldownStart>(this);
  EventManager::Subscribe<&PowerUpButtonController::OnCooldownComplete>(this);
  EventManager::Subscribe<&PowerUpButtonController::OnCooldownProgress>(this);
  EventManager::Subscribe<&PowerUpButtonController::OnFeatureUnlockStateChanged>(this);
  EventManager::Subscribe<&PowerUpButtonController::OnPowerUpAdWatched>(this);
  Initialize();
}

void PowerUpButtonController::OnDisable() {
  EventManager::Unsubscribe<&PowerUpButtonController::OnConsumableChanged>(this);
  EventManager::Unsubscribe<&PowerUpButtonController::OnPreLevelPowerUpChanged>(this);
  EventManager::Unsubscribe<&PowerUpButtonController::OnGameModeStatusChanged>(this);
  EventManager::Unsubscribe<&PowerUpButtonController::OnCooldownStart>(this);
  EventManager::Unsubscribe<&PowerUpButtonController::OnCooldownComplete>(this);
  EventManager::Unsubscribe<&PowerUpButtonController::OnCooldownProgress>(this);
  EventManager::Unsubscribe<&PowerUpButtonController::OnFeatureUnlockStateChanged>(this);
  EventManager::Unsubscribe<&PowerUpButtonController::OnPowerUpAdWatched>(this);
}

// Initialize runs again here because the type may arrive after OnEnable:
// PowerUpButtonsGroup::Awake assigns it once the clone exists. The description is stored first,
// since RefreshView offers no tooltip without it.
void PowerUpButtonController::Start() {
  SyncConsumableDesc request;
  request.type = type;
  if (const ConsumableDesc* desc = EventManager::SyncBroadcast(request).desc) {
    descOrNull = desc;
    if (auto* image = icon.Get<platform::Image>(*this)) {
      const std::string& sprite = desc->GetIconByType(iconType);
      // An empty sprite name keeps the picture the image already has.
      if (!sprite.empty()) image->SetSprite(sprite);
    }
  }
  Initialize();
}

// Pulls everything that can be asked for and redraws once at the end. A type of None means the
// button is not assigned yet, so nothing is asked or drawn. `selected` and `unavailable` are left
// alone, so a value set before Start survives.
void PowerUpButtonController::Initialize() {
  if (type == ConsumableType::None) return;
  locked = FeatureLocked(type);
  SyncPowerUpCooldown cooling(type);
  EventManager::SyncBroadcast(cooling);
  powerUpCooldownProgress.Invoke(cooling.progress);
  cooldown = cooling.cooldown;
  SyncConsumable stock(type);
  count = EventManager::SyncBroadcast(stock).count;
  // Infinite power-ups count as a feature: once it is unlocked, the stock no longer matters for
  // the counters.
  infinite = !FeatureLocked(ConsumableType::InfinitePowerups);
  RefreshVideoCounters(false);
  RefreshView();
}

// One event serves both to report a watched video (`watched` true) and to read the counters
// (false); the listener fills the same object, which is copied into the fields afterwards.
void PowerUpButtonController::RefreshVideoCounters(bool watched) {
  EvPowerUpAd ad(type, watched);
  EventManager::SyncBroadcast(ad);
  videoCount = ad.videoCount;
  videoMaxCount = ad.videoMaxCount;
  videoDelayInSeconds = ad.videoDelayInSeconds;
  videoIntervalTime = ad.videoIntervalTime;
}

// The feature lock is tested first, so a locked offer leaves the counters unrefreshed. After that
// either condition is enough: videos left in the allowance, or the interval time reached.
bool PowerUpButtonController::IsAdAvailable() {
  if (FeatureLocked(ConsumableType::BoosterForAd)) return false;
  RefreshVideoCounters(false);
  // Milliseconds are cut to whole seconds to match videoIntervalTime. With 3 of 3 videos used and
  // an interval time of 1000, a clock of 999999 ms gives 999 and no offer, while 1000000 ms gives
  // 1000 and an offer.
  const int64_t now = platform::IDeviceClock::Current().UtcNowMs() / 1000;
  return now >= videoIntervalTime || videoCount < videoMaxCount;
}

void PowerUpButtonController::SetInteractable(bool on) {
  if (auto* b = button.Get<platform::Selectable>(*this)) b->SetInteractable(on);
}

void PowerUpButtonController::Tint(const platform::Color& color) {
  if (auto* image = icon.Get<platform::Graphic>(*this)) image->SetColor(color);
  if (auto* image = background.Get<platform::Graphic>(*this)) image->SetColor(color);
}

// Derives the whole look from the fields and may be called at any time, also before Start. A lock
// outranks unavailability: a locked button reports isUnavailable as false and shows the locked
// tooltip.
void PowerUpButtonController::RefreshView() {
  ++refreshes_;
  // Unlimited use hides all three counter states unless the button is set to show its count
  // regardless.
  const bool hidden = infinite && !alwaysShowCount;
  const bool usable = !unavailable && !locked;
  isUnlocked.Invoke(!locked);
  const bool interactable = !cooldown;
  SetInteractable(interactable);
  // A cooldown or an unavailable power-up dims the icon and background; a lock alone keeps them
  // white, as isUnlocked reports it.
  Tint(!interactable || (unavailable && !locked) ? disabledIconColor : platform::Color::White());
  // Asked at zero stock only, because the check sends requests of its own.
  const bool ad = count == 0 ? IsAdAvailable() : false;
  isInfinite.Invoke(hidden);
  // At most one of the next three is true. With stock 2 it is showCount; with stock 0 it is
  // watchToRun if a video is offered, otherwise zeroCount. If the button is hidden, locked or
  // unavailable, all three are false.
  showCount.Invoke(count >= 1 && !hidden && usable);
  zeroCount.Invoke(count == 0 && !hidden && usable && !ad);
  watchToRun.Invoke(count == 0 && !hidden && usable && ad);
  powerUpCount.Invoke(count);
  powerUpSelected.Invoke(selected);
  isUnavailable.Invoke(unavailable && !locked);
  if (!descOrNull) {
    canShowToolTip.Invoke(false);
  } else if (locked) {
    updateTooltipText.Invoke(descOrNull->tooltipLocked);
    SyncFeatureUnlockRequirements requirements;
    requirements.type = type;
    EventManager::SyncBroadcast(requirements);
    // The unlock level goes into the text as its index plus 2, so an index of 8 is shown as 10.
    updateTooltipParameters.Invoke({FormatArg(requirements.level.index + 2)});
    canShowToolTip.Invoke(true);
  } else if (unavailable) {
    updateTooltipText.Invoke(descOrNull->tooltipNotAvailable);
    canShowToolTip.Invoke(true);
  } else {
    canShowToolTip.Invoke(false);
  }
}

// With stock in hand the tap toggles the booster. With none it leads to the purchase, and the same
// toggle is sent once the transaction completes. `selected` changes only when
// EvPreLevelPowerUpChanged comes back.
void PowerUpButtonController::Select() {
  if (locked || unavailable) return;
  if (count > 0) {
    EventManager::Broadcast(EvTogglePreLevelPowerUp{type});
    return;
  }
  // The type is copied so that the callback does not hold the button, which may be gone by the
  // time the purchase completes.
  const ConsumableType bought = type;
  OpenPurchaseWindow([bought] { EventManager::Broadcast(EvTogglePreLevelPowerUp{bought}); });
}

// Stock is not tested here: the event carries the shop tab, the wish to show the shop and a fresh
// video offer, and its receiver decides what follows.
void PowerUpButtonController::Activate() {
  if (locked || unavailable) return;
  EvUsePowerUp use;
  use.type = type;
  use.reason = PowerUpReason::None;
  use.shopType = shopType;
  use.showShop = true;
  use.isAdAvailable = IsAdAvailable();
  EventManager::Broadcast(use);
}

// An empty onComplete is allowed and comes from the overload without arguments. If the window or
// its component is not found, a warning is logged and the callback is dropped without being
// called.
void PowerUpButtonController::OpenPurchaseWindow(std::function<void()> onComplete) {
  if (locked || unavailable) return;
  soundOnTap.Play();
  SyncOpenWindow open;
  open.id = WindowID::BuyPowerUp;
  Window* window = EventManager::SyncBroadcast(open).window;
  if (!window) {
    platform::Log::Warning("Buy power up window not found");
    return;
  }
  auto* purchase = window->GetGameObject().GetComponent<BuyPowerUpWindow>();
  if (!purchase) {
    platform::Log::Warning("Buy power up component not found");
    return;
  }
  // Works whether or not the window has started: BuyPowerUpWindow looks the bundles up at once
  // only if it has.
  purchase->SetPowerUp(type, shopType);
  if (onComplete) purchase->AddTransactionCompleteListener(std::move(onComplete));
}

// Redraws on each call, even when the value is unchanged.
void PowerUpButtonController::SetUnavailable(bool isUnavailableNow, const std::string&) {
  unavailable = isUnavailableNow;
  RefreshView();
}

// The event's content is ignored and the stock is asked for again. An equal count ends here, so
// changes to other power-ups cause no redraw.
void PowerUpButtonController::OnConsumableChanged(const EvConsumableChanged&) {
  if (type == ConsumableType::None) return;
  SyncConsumable stock(type);
  const int32_t now = EventManager::SyncBroadcast(stock).count;
  if (now == count) return;
  count = now;
  RefreshView();
}

// A repeat of the current selection is dropped, which avoids a needless redraw.
void PowerUpButtonController::OnPreLevelPowerUpChanged(const EvPreLevelPowerUpChanged& ev) {
  if (ev.type != type || ev.enabled == selected) return;
  selected = ev.enabled;
  RefreshView();
}

// A mode that is switched on ends any running cooldown on the button; the message for switching
// off is ignored.
void PowerUpButtonController::OnGameModeStatusChanged(const EvGameModeStatusChanged& ev) {
  if (!ev.enabled) return;
  cooldown = false;
  SetInteractable(true);
  powerUpCooldownProgress.Invoke(0.f);
}

// Progress runs from 1 at the start down to 0 on completion, and the flag is set before
// RefreshView because that is what blocks the tap.
void PowerUpButtonController::OnCooldownStart(const EvPowerUpCooldownStart& ev) {
  if (ev.powerUpType != type) return;
  cooldown = true;
  powerUpCooldownProgress.Invoke(1.f);
  RefreshView();
}

void PowerUpButtonController::OnCooldownComplete(const EvPowerUpCooldownComplete& ev) {
  if (ev.powerUpType != type) return;
  cooldown = false;
  powerUpCooldownProgress.Invoke(0.f);
  RefreshView();
}

// Moves the progress display only. A full RefreshView on each step would repeat the lock and video
// requests for nothing.
void PowerUpButtonController::OnCooldownProgress(const EvPowerUpCooldownProgress& ev) {
  if (ev.powerUpType == type) powerUpCooldownProgress.Invoke(ev.progress);
}

// Two types matter here: the button's own, which sets the lock, and InfinitePowerups, which
// affects each button whatever its type.
void PowerUpButtonController::OnFeatureUnlockStateChanged(const EvFeatureUnlockStateChanged& ev) {
  if (type == ConsumableType::None) return;
  if (ev.type == type) {
    locked = !ev.unlocked;
    RefreshView();
  } else if (ev.type == ConsumableType::InfinitePowerups) {
    infinite = ev.unlocked;
    RefreshView();
  }
}

// Reports the watched video first, so that the offer worked out by RefreshView already rests on
// the new counters.
void PowerUpButtonController::OnPowerUpAdWatched(const EvPowerUpAdWatched& ev) {
  if (ev.powerUpType != type) return;
  RefreshVideoCounters(true);
  RefreshView();
}

// --- PowerUpButtonsGroup ---

void PowerUpButtonsGroup::Serialize(platform::Archive& a) {
  a.Field("shopType", shopType).Field("buttonTemplate", buttonTemplate).Field("soundTap", soundTap);
}

namespace {
// A power-up with an anchor of its own ("PowerUpLightning" for Lightning...) gives the button's
// anchor that id; any other keeps the template's. The anchor was announced when the button was
// made, so it is announced again under its new id.
void SetTutorialAnchor(PowerUpButtonController& button, ConsumableType type) {
  auto* anchor = button.tutorialAnchor.Get<TutorialAnchor>(button);
  const auto id = EnumUtils::TryParse<TutorialAnchorId>("PowerUp" + std::string(ToString(type)));
  if (!anchor || !id || anchor->id == *id) return;
  // The anchor is switched off under its old id and on again under the new one. One that was
  // disabled before stays disabled.
  const bool enabled = anchor->Enabled();
  anchor->SetEnabled(false);
  anchor->id = *id;
  anchor->SetEnabled(enabled);
}
}  // namespace

// Builds the bar from the shop tab. Without a template, or with an empty tab, it stays empty.
void PowerUpButtonsGroup::Awake() {
  SyncShopEntries request;
  request.shopType = shopType;
  EventManager::SyncBroadcast(request);
  const auto original = buttonTemplate.Get();
  if (!original) return;
  for (const ConsumableType entry : request.entries) {
    platform::GameObject* object = platform::Instantiate(original, &GetTransform());
    if (!object) continue;
    auto* button = object->GetComponent<PowerUpButtonController>();
    if (!button) {
      platform::Log::Warning("The power-up button template has no PowerUpButtonController");
      platform::Destroy(object);
      continue;
    }
    // Named after its power-up, so that taps and the tutorial can find it.
    object->SetName(ToString(entry));
    // These fields must be set before the button's Start, which looks up the description and icon
    // by type.
    button->type = entry;
    button->shopType = shopType;
    button->soundOnTap = soundTap;
    SetTutorialAnchor(*button, entry);
    widgets.emplace_back(button);
  }
}

void PowerUpButtonsGroup::InitForLevel(const LevelTemplate& level) { InitForLevel(level.HasTimer()); }

// Touches time boosts only; the others keep their availability. A level without a timer (`timed`
// false) makes them unavailable.
void PowerUpButtonsGroup::InitForLevel(bool timed) {
  for (PowerUpButtonController* button : Buttons()) {
    if (button->type != ConsumableType::TimeBoost) continue;
    button->SetUnavailable(!timed, "ui_power_up_time_boost_unavailable_tooltip");
  }
}

// Skips buttons that have been destroyed elsewhere, since the group holds weak references. The
// result can therefore be shorter than `widgets`.
std::vector<PowerUpButtonController*> PowerUpButtonsGroup::Buttons() const {
  std::vector<PowerUpButtonController*> out;
  for (const auto& w : widgets) {
    if (auto* b = w.Get()) out.push_back(b);
  }
  return out;
}

// Walks the list copied by Buttons(), so destroying a button cannot disturb the loop.
void PowerUpButtonsGroup::OnDestroy() {
  for (PowerUpButtonController* button : Buttons()) platform::Destroy(&button->GetGameObject());
  widgets.clear();
}

// --- HintToggleController ---

void HintToggleController::Serialize(platform::Archive& a) { a.Field("onHintOn", onHintOn); }

// Pulls the state once, as events report later changes only.
void HintToggleController::Start() {
  SyncHintState state;
  onHintOn.Invoke(EventManager::SyncBroadcast(state).enabled);
}

void HintToggleController::OnEnable() {
  EventManager::Subscribe<&HintToggleController::OnHintStateChanged>(this);
}

void HintToggleController::OnDisable() {
  EventManager::Unsubscribe<&HintToggleController::OnHintStateChanged>(this);
}

// Sends the wish only. The switch moves when EvHintStateChanged arrives, so it cannot run ahead of
// the real state.
void HintToggleController::ToggleHint() { EventManager::Broadcast(EvToggleHint{}); }

void HintToggleController::OnHintStateChanged(const EvHintStateChanged& ev) { onHintOn.Invoke(ev.enabled); }

void RegisterPowerUpButtons() {
  auto& registry = platform::ComponentRegistry::Instance();
  // OpenPurchaseWindow is overloaded, so the cast picks the version without arguments.
  registry.Register<PowerUpButtonController>("PowerUpButtonController")
      .Method<&PowerUpButtonController::Select>("Select")
      .Method<&PowerUpButtonController::Activate>("Activate")
      .Method<static_cast<void (PowerUpButtonController::*)()>(
          &PowerUpButtonController::OpenPurchaseWindow)>("OpenPurchaseWindow");
  registry.Register<PowerUpButtonsGroup>("PowerUpButtonsGroup");
  registry.Register<HintToggleController>("HintToggleController")
      .Method<&HintToggleController::ToggleHint>("ToggleHint");
  registry.Register<AdPowerupWindow>("AdPowerupWindow");
  // The purchase methods belong to the base class and are registered under both type names.
  registry.Register<BuyPowerUpWindow>("BuyPowerUpWindow")
      .Method<&BundlePurchaseController::BuyBundle>("BuyBundle")
      .Method<&BundlePurchaseController::BuyWithAuxCurrency>("BuyWithAuxCurrency");
  registry.Register<BundlePurchaseController>("BundlePurchaseController")
      .Method<&BundlePurchaseController::BuyBundle>("BuyBundle")
      .Method<&BundlePurchaseController::BuyWithAuxCurrency>("BuyWithAuxCurrency");
  RegisterTooltips();
  // The two power-up windows are plain windows with their component beside: a picture of
  // one names its power-up ("Lightning").
  const auto powerUp = [](const platform::Json& json, std::string& error) -> std::optional<ConsumableType> {
    // Text that is no known name and JSON that is no string both end as nullopt, and the caller
    // gets the error message.
    const auto type =
        json.is_string() ? EnumUtils::TryParse<ConsumableType>(json.get<std::string>()) : std::nullopt;
    if (!type) error = "wants a power-up name such as \"Lightning\"";
    return type;
  };
  // The helper is captured by copy because the handler outlives this function. A bad name returns
  // false before the window is touched.
  WindowContexts::Register("AdPowerupWindow", "ConsumableType",
                           [powerUp](Window& window, const platform::Json& json, std::string& error) {
                             const auto type = powerUp(json, error);
                             if (!type) return false;
                             if (auto* ad = window.GetGameObject().GetComponent<AdPowerupWindow>()) ad->Init(*type);
                             return true;
                           });
  // The JSON names no shop tab, so the window is filled as if opened from within a level.
  WindowContexts::Register("BuyPowerUpWindow", "ConsumableType",
                           [powerUp](Window& window, const platform::Json& json, std::string& error) {
                             const auto type = powerUp(json, error);
                             if (!type) return false;
                             if (auto* buy = window.GetGameObject().GetComponent<BuyPowerUpWindow>()) {
                               buy->SetPowerUp(*type, ShopType::InLevel);
                             }
                             return true;
                           });
}

}  // namespace tc
