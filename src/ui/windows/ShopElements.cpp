/*
 * Fills and runs the shop's rows: each row is given its package or bundle through Init, or reads
 * the ad config in Start, then pushes texts, icons and flags into the events and widgets linked to
 * it. Purchases, rewards, HUD flights and ad requests leave as EventManager messages, while coin
 * bundles go through a shared ConsumableHelper. Callbacks that can come back late hold weak
 * references or their own copies, since a row may be gone by then. The two video rows keep their
 * view count and end time in preferences, so the limits outlast the row; both compare them with
 * ShopNowSeconds.
 */
#include "ui/windows/ShopElements.h"

#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ConsumableHelper.h"
#include "platform/engine/Archive.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/EnumUtils.h"
#include "runtime/GlobalCache.h"
#include "runtime/TimeManager.h"
#include "runtime/TimerUtils.h"
#include "services/AdPayloads.h"
#include "ui/CommonWindows.h"
#include "ui/windows/HUDAnimationLayer.h"

namespace tc {

namespace {

// Asks synchronously, so the answer is there on return. Callers must check the pointer: without a
// desc they leave the icon as it is.
const ConsumableDesc* DescOf(ConsumableType type) {
  SyncConsumableDesc request;
  request.type = type;
  return EventManager::SyncBroadcast(request).desc;
}

// An empty sprite name keeps the picture already set, and a reference without an Image is skipped,
// so rows may leave optional parts unlinked.
void SetSprite(const platform::ObjectRef& ref, const platform::Component& from, const std::string& sprite) {
  if (sprite.empty()) return;
  if (auto* image = ref.Get<platform::Image>(from)) image->SetSprite(sprite);
}

void SetText(const platform::ObjectRef& ref, const platform::Component& from, const std::string& text) {
  if (auto* label = ref.Get<platform::Text>(from)) label->SetText(text);
}

void SetInteractable(const platform::ObjectRef& ref, const platform::Component& from, bool on) {
  if (auto* b = ref.Get<platform::Selectable>(from)) b->SetInteractable(on);
}

// Starts only the animation, from wherever the icon is at this moment. The balance is changed by a
// separate event, as the OnRewarded methods do with EvAddConsumable.
void FlyToHud(ConsumableType type, const platform::ObjectRef& icon, const platform::Component& from) {
  EventManager::Broadcast(HUDAnimationEvents::EvAddConsumableAnimation{type, icon.Resolve(from)});
}

// The shop's button texts sit beside its countdowns, in the player's language.
std::string ShopText(const char* key, const char* english) { return TimerUtils::Text(key, english); }

bool RewardedVideoReady() {
  SyncRewardedVideoReady request;
  return EventManager::SyncBroadcast(request).ready;
}

// Uses the same placement and reward names as the EvAdRewardStart sent from OnPlayRewardAdClick,
// so the request and the later start speak of the same ad spot.
void RequestCoinVideo() {
  EventManager::Broadcast(EvAdRequestReward{EnumUtils::ConvertIdToSentence(PlayerDataUpdateLocation::Shop_Coins),
                                            EnumUtils::ConvertIdToSentence(ConsumableType::Coins)});
}

const RewardAdConfig& AdConfig() { return GameConfigController::Current().GetConfig().rewardAdConfig; }

}  // namespace

// TimeManager's time is preferred; the device clock is the fallback and counts milliseconds, so
// 5999 ms becomes 5 s. Stored end times must come from this function too, or the comparisons would
// mix two clocks.
int64_t ShopNowSeconds() {
  if (const auto* time = TimeManager::Instance()) return time->RealTime();
  return platform::IDeviceClock::Current().UtcNowMs() / 1000;
}

// --- InAppShopElement ---

void InAppShopElement::Serialize(platform::Archive& a) {
  // The package, product and promotion are not stored here, so a row has nothing to show or sell
  // until Init has run.
  a.Field("inAppTitle", inAppTitle)
      .Field("baseCount", baseCount)
      .Field("inAppPrice", inAppPrice)
      .Field("stickerLabel", stickerLabel)
      .Field("hasPromotionContent", hasPromotionContent)
      .Field("newCount", newCount)
      .Field("consumableIconType", consumableIconType)
      .Field("consumableIcon", consumableIcon)
      .Field("consumableBack", consumableBack);
}

// Keeps copies of the package, product and promotion, so the caller's objects need not outlive the
// call. Only the background sprite is set at once; the rest waits for Start, which means Init must
// come first.
void InAppShopElement::Init(const platform::Package& package, const platform::StoreProduct& product,
                            const std::string& sprite, const std::string& title,
                            const platform::Promotion* promotionOrNull) {
  package_ = package;
  product_ = product;
  titleTextId_ = title;
  if (promotionOrNull) promotion_ = *promotionOrNull;
  SetSprite(consumableBack, *this, sprite);
}

void InAppShopElement::Start() {
  inAppTitle.Invoke(titleTextId_);
  inAppPrice.Invoke(product_.priceText);
  // Only the first entity picks the icon. A package without entities, or a type without a desc,
  // keeps the icon that is already there.
  if (!package_.Entities.empty()) {
    const ConsumableType type = ConsumableDesc::GetConsumableType(package_.Entities.front());
    if (const ConsumableDesc* desc = DescOf(type)) {
      SetSprite(consumableIcon, *this, desc->GetIconByType(consumableIconType));
    }
  }
  const InAppOffer offer = InAppOffer::Of(package_, promotion_.has_value());
  baseCount.Invoke(std::to_string(offer.baseCount));
  hasPromotionContent.Invoke(offer.hasPromotionContent);
  // The sticker and new count are sent only when the offer has them; otherwise their texts are
  // left untouched and hasPromotionContent tells the view what to show.
  if (offer.stickerLabel) stickerLabel.Invoke(*offer.stickerLabel);
  if (offer.newCount) newCount.Invoke(*offer.newCount);
}

void InAppShopElement::OnBuyButtonClick() {
  // One listener however often the button is tapped.
  if (!listening_) {
    listening_ = true;
    EventManager::Subscribe<&InAppShopElement::OnIAPPurchased>(this);
  }
  // Sent after subscribing, so a purchase answered during the broadcast itself would still reach
  // this row.
  EventManager::Broadcast(EvIapPurchase{package_.packageId});
}

void InAppShopElement::OnIAPPurchased(const EvIapPurchased& e) {
  // The event reports purchases of other products as well, and several rows may be listening at
  // once.
  if (e.productId != package_.packageId) return;
  FlyToHud(ConsumableType::Coins, consumableIcon, *this);
}

// A row that was never tapped has no subscription to remove. Once disabled, the row hears of no
// purchase until its buy button is tapped again.
void InAppShopElement::OnDisable() {
  if (!listening_) return;
  listening_ = false;
  EventManager::Unsubscribe<&InAppShopElement::OnIAPPurchased>(this);
}

// --- BundleContentElement ---

void BundleContentElement::Serialize(platform::Archive& a) {
  a.Field("type", type)
      .Field("isActive", isActive)
      .Field("icon", icon)
      .Field("count", count)
      .Field("newCount", newCount)
      .Field("hasPromotion", hasPromotion);
}

void BundleContentElement::Fill(int32_t entityId, int32_t amount,
                                const platform::Promotion* promotionOrNull,
                                ConsumableIconType iconType) {
  // Set before the desc lookup, so the type is right even when the desc is missing;
  // BuyWithConfirmationFor later reads it from the row.
  type = ConsumableDesc::GetConsumableType(entityId);
  const ConsumableDesc* desc = DescOf(type);
  if (!desc) {
    platform::Log::Error(std::string("Consumable desc not found ") + std::string(ToString(type)));
    return;
  }
  SetSprite(icon, *this, desc->GetIconByType(iconType));
  int32_t extra = 0;
  if (promotionOrNull) {
    // The promotion's extra amount is matched by entity id and the first match counts. An entity
    // the promotion does not mention keeps extra at 0 and so shows no promotion mark.
    for (const auto& e : promotionOrNull->ExtraEntities) {
      if (e.id == entityId) {
        extra = e.amount;
        break;
      }
    }
  }
  hasPromotion.Invoke(extra > 0);
  if (type == ConsumableType::UnlimitedLivesInMinutes) {
    const std::vector<FormatArg> hours{FormatArg(TimerUtils::CreateTimeHourString(amount))};
    count.Invoke(hours);
    newCount.Invoke(hours);
    return;
  }
  // With an amount of 100 and an extra of 20, count shows 100 and newCount shows 120. Without a
  // promotion both show 100.
  count.Invoke({FormatArg(std::to_string(amount))});
  newCount.Invoke({FormatArg(std::to_string(amount + extra))});
}

// --- BundleRowView ---

void BundleRowView::Serialize(platform::Archive& a) {
  a.Field("title", title)
      .Field("price", price)
      .Field("hasPromotion", hasPromotion)
      .Field("stickerLabel", stickerLabel)
      .Field("iconType", iconType)
      .Field("icon", icon)
      .Field("content", content)
      .Field("purchaseNotification", purchaseNotification)
      .Field("layoutGroup", layoutGroup);
}

// References that do not resolve to a content element are dropped, so positions in the result can
// differ from positions in content.
std::vector<BundleContentElement*> BundleRowView::ContentRows(const platform::Component& owner) const {
  std::vector<BundleContentElement*> rows;
  for (const auto& ref : content) {
    if (auto* row = ref.Get<BundleContentElement>(owner)) rows.push_back(row);
  }
  return rows;
}

void BundleRowView::Fill(platform::Component& owner, const platform::Promotion* promotionOrNull,
                         const std::vector<std::pair<int32_t, int32_t>>& entities) {
  hasPromotion.Invoke(promotionOrNull != nullptr);
  if (promotionOrNull) stickerLabel.Invoke(promotionOrNull->label);
  // More than three lines need tighter spacing to fit. The spacing is not put back for shorter
  // lists, so it stays once set on this row.
  if (entities.size() > 3) {
    if (auto* group = layoutGroup.Get<platform::VerticalLayoutGroup>(owner)) group->spacing = -10.f;
  }
  const auto rows = ContentRows(owner);
  // Rows are paired with entities by position and the spare ones are switched off: with four rows
  // and two entities, rows 0 and 1 are filled, 2 and 3 are hidden. Entities beyond the last row
  // are not shown.
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool active = i < entities.size();
    rows[i]->isActive.Invoke(active);
    if (active) rows[i]->Fill(entities[i].first, entities[i].second, promotionOrNull, iconType);
  }
}

void BundleRowView::ShowNotification() const {
  if (purchaseNotification.Empty()) return;
  platform::Instantiate(purchaseNotification.Get(), nullptr);
}

// --- BundlesShopElement ---

void BundlesShopElement::Serialize(platform::Archive& a) {
  view.Serialize(a);
  a.Field("bundleId", bundleId);
}

// The helper is kept as a plain pointer and must outlive the row. Of the bundle only the id is
// kept, which is enough to buy it later.
void BundlesShopElement::Init(const platform::Bundle& bundle, const ShopBundleDesc& desc,
                              ConsumableHelper& helper) {
  helper_ = &helper;
  bundleId = bundle.Id;
  view.title.Invoke(desc.title);
  SetSprite(view.icon, *this, desc.icon);
  // A bundle can have prices in several currencies; the first one in coins is shown. Without a
  // coin price the price text is left alone.
  for (const auto& p : bundle.Prices) {
    if (ConsumableDesc::GetConsumableType(p.CurrencyId) == ConsumableType::Coins) {
      view.price.Invoke(std::to_string(p.Value));
      break;
    }
  }
  const auto& sdk = platform::Nimbrel::Instance();
  std::vector<std::pair<int32_t, int32_t>> entities;
  for (const auto& e : bundle.Entities) entities.emplace_back(e.Id, e.Amount);
  view.Fill(*this, sdk.PromotionsObject.GetBundlePromotion(bundleId), entities);
}

// The virtual form is what the button calls and what subclasses replace. The form with two
// parameters does the buying and is not virtual, so BuyWithConfirmationFor can call it without
// coming back to an override.
void BundlesShopElement::BuyBundle() { BuyBundle(nullptr, PlayerDataUpdateLocation::Shop_Bundles); }

void BundlesShopElement::BuyBundle(std::function<void()> startedOrNull, PlayerDataUpdateLocation location) {
  // Before Init there is no helper, so a tap does nothing.
  if (!helper_) return;
  // The tab is rebuilt on the balance change, so the notice must not need this row.
  helper_->BuyBundle(bundleId, TransactionInfo(PlayerDataUpdateReason::ItemBought, location),
                     std::move(startedOrNull),
                     [notification = view.purchaseNotification] {
                       if (!notification.Empty()) platform::Instantiate(notification.Get(), nullptr);
                     });
}

// Asks first only when the layout has exactly one content row, that row gives `single`, and
// unlimited lives are running. Hidden rows count too, because ContentRows returns them all. In any
// other case the purchase starts at once.
void BundlesShopElement::BuyWithConfirmationFor(ConsumableType single) {
  const auto rows = ContentRows();
  SyncUnlimitedLives unlimited;
  // The listener writes its answer into this same object, so enabled may be read only after the
  // broadcast.
  EventManager::SyncBroadcast(unlimited);
  if (rows.size() != 1 || rows.front()->type != single || !unlimited.enabled) {
    BuyBundle(nullptr, PlayerDataUpdateLocation::Shop_Lives);
    return;
  }
  SyncOpenWindow open;
  open.id = WindowID::UnlimitedLivesConfirmation;
  Window* window = EventManager::SyncBroadcast(open).window;
  // Without a window the player cannot agree, so nothing is bought; the same holds below when the
  // window has no confirmation part.
  if (!window) {
    platform::Log::Warning(std::string("Window not found ") + std::string(ToString(open.id)));
    return;
  }
  // The confirmation may be the window object itself or a separate component beside it, so both
  // are tried.
  auto* confirmation = dynamic_cast<ConfirmationWindow*>(window);
  if (!confirmation) confirmation = window->GetComponent<ConfirmationWindow>();
  if (!confirmation) {
    platform::Log::Warning("UnlimitedLivesConfirmation not found");
    return;
  }
  // The window can stay open after the tab has been rebuilt, so the answer goes through a weak
  // reference and is dropped if the row is gone. The unlimited lives reset is handed over as the
  // started callback instead of being sent here, so a "no" leaves them running.
  confirmation->action = [life = platform::WeakRef<BundlesShopElement>(this)](bool yes) {
    if (!yes || !life) return;
    life->BuyBundle([] { EventManager::Broadcast(EvResetUnlimitedLives{}); },
                    PlayerDataUpdateLocation::Shop_Lives);
  };
}

// --- BundleIapShopElement ---

void BundleIapShopElement::Serialize(platform::Archive& a) { view.Serialize(a); }

// The package is copied because its id is needed at the tap and again when the purchase is
// reported. The promotion is looked up by that id among the service's packages.
void BundleIapShopElement::Init(const platform::Package& package, const platform::StoreProduct& product,
                                const std::string& sprite, const std::string& title) {
  package_ = package;
  view.title.Invoke(title);
  SetSprite(view.icon, *this, sprite);
  view.price.Invoke(product.priceText);
  const auto& sdk = platform::Nimbrel::Instance();
  std::vector<std::pair<int32_t, int32_t>> entities;
  for (const auto& e : package.Entities) entities.emplace_back(e.id, e.amount);
  view.Fill(*this, sdk.PromotionsObject.GetPackagePromotion(sdk.PackagesObject, package.packageId),
            entities);
}

// Subscribes once, before asking for the purchase, as the coin pack row does.
void BundleIapShopElement::OnBuyButtonClick() {
  if (!listening_) {
    listening_ = true;
    EventManager::Subscribe<&BundleIapShopElement::OnIAPPurchased>(this);
  }
  EventManager::Broadcast(EvIapPurchase{package_.packageId});
}

void BundleIapShopElement::OnIAPPurchased(const EvIapPurchased& e) {
  // The notice is created by the row itself, so it appears only if the row is still enabled when
  // the purchase is reported.
  if (e.productId == package_.packageId) view.ShowNotification();
}

void BundleIapShopElement::OnDisable() {
  if (!listening_) return;
  listening_ = false;
  EventManager::Unsubscribe<&BundleIapShopElement::OnIAPPurchased>(this);
}

// --- LivesShopElement, LiveMaxUpShopElement ---

void LivesShopElement::Serialize(platform::Archive& a) {
  BundlesShopElement::Serialize(a);
  a.Field("titleArgs", titleArgs)
      .Field("sticker", sticker)
      .Field("stickerText", stickerText)
      .Field("promotionLifeBundleId", promotionLifeBundleId);
}

void LivesShopElement::Init(const platform::Bundle& bundle, const ShopBundleDesc& desc,
                            ConsumableHelper& helper) {
  // The base fills the shared view and sets the helper and bundle id; the lines after it only add
  // the parts special to lives.
  BundlesShopElement::Init(bundle, desc, helper);
  // The first unlimited-lives entity gives the duration in the title. A bundle without one keeps
  // the title arguments it had.
  for (const auto& e : bundle.Entities) {
    if (ConsumableDesc::GetConsumableType(e.Id) == ConsumableType::UnlimitedLivesInMinutes) {
      titleArgs.Invoke({FormatArg(TimerUtils::CreateTimeHourStringSimple(e.Amount))});
      break;
    }
  }
  // Only the bundle whose id matches the serialized field gets the sticker. Its text is fixed, not
  // worked out from the prices, so it has to be kept in step with them by hand.
  if (bundle.Id == promotionLifeBundleId) {
    if (platform::GameObject* o = sticker.Resolve(*this)) o->SetActive(true);
    SetText(stickerText, *this, "11%");
  }
}

void LivesShopElement::BuyBundle() { BuyWithConfirmationFor(ConsumableType::UnlimitedLivesInMinutes); }

void LiveMaxUpShopElement::Serialize(platform::Archive& a) {
  BundlesShopElement::Serialize(a);
  a.Field("titleArgs", titleArgs);
}

void LiveMaxUpShopElement::Init(const platform::Bundle& bundle, const ShopBundleDesc& desc,
                                ConsumableHelper& helper) {
  BundlesShopElement::Init(bundle, desc, helper);
  titleArgs.Invoke({FormatArg(ShopText("ui_shop_life_limit_up", "Life limit + 1"))});
}

void LiveMaxUpShopElement::BuyBundle() { BuyWithConfirmationFor(ConsumableType::MaxLife1); }

// The real-money way to the same slot. A player who already owns it sends no purchase request, so
// it cannot be paid for twice from here.
void LiveMaxUpShopElement::OnBuyButtonClick() {
  SyncConsumable owned(ConsumableType::MaxLife1);
  if (EventManager::SyncBroadcast(owned).count > 0) return;
  EventManager::Broadcast(EvIapPurchase{kProductId});
}

// --- RewardAdShopElement ---

void RewardAdShopElement::Serialize(platform::Archive& a) {
  a.Field("coinIcon", coinIcon)
      .Field("button", button)
      .Field("buttonText", buttonText)
      .Field("rewardCountText", rewardCountText)
      .Field("maxVideoCount", maxVideoCount)
      .Field("coinsForWatchingAd", coinsForWatchingAd);
}

// The saved count and end time must be loaded before UpdateButton, which decides from them. Start
// later puts in the configured limits and updates the button again.
void RewardAdShopElement::OnEnable() {
  auto& prefs = platform::IPreferences::Current();
  videoWatchCount_ = prefs.GetInt(kVideoWatchCount, 0);
  watchVideoIntervalTime_ = prefs.GetInt(kWatchVideoIntervalTime, 0);
  UpdateButton();
  EventManager::Subscribe<&RewardAdShopElement::OnAdAvailability>(this);
  RequestCoinVideo();
}

void RewardAdShopElement::Start() {
  // The config replaces the serialized limits, and this must happen before UpdateInfo, which
  // compares the count with maxVideoCount.
  const RewardAdConfig& config = AdConfig();
  maxVideoCount = config.shopVideoMaxCount;
  coinsForWatchingAd = config.shopVideoCoinsForWatchingAd;
  delaySeconds_ = config.shopVideoDelayInSeconds;
  UpdateInfo();
  SetText(rewardCountText, *this, std::to_string(coinsForWatchingAd));
  UpdateButton();
}

void RewardAdShopElement::OnDisable() {
  updateTimer_ = false;
  EventManager::Unsubscribe<&RewardAdShopElement::OnAdAvailability>(this);
  Save();
}

void RewardAdShopElement::Save() const {
  auto& prefs = platform::IPreferences::Current();
  prefs.SetInt(kVideoWatchCount, videoWatchCount_);
  prefs.SetInt(kWatchVideoIntervalTime, static_cast<int>(watchVideoIntervalTime_));
}

void RewardAdShopElement::OnAdAvailability(const EvAdAvailabilityChanged& e) {
  // Only a video becoming available changes the button here; a loss is noticed at the next
  // UpdateButton.
  if (e.available) UpdateButton();
}

void RewardAdShopElement::UpdateInfo() {
  // The count starts over only when it is full and the wait has passed. With a limit of 3, a count
  // of 3 and an end time of 1000, it is still full at 1000 and becomes 0 at 1001. A count of 2
  // carries over, however old it is.
  if (videoWatchCount_ >= maxVideoCount && watchVideoIntervalTime_ < ShopNowSeconds()) {
    videoWatchCount_ = 0;
    Save();
  }
  UpdateButton();
}

void RewardAdShopElement::UpdateButton() {
  const bool ready = RewardedVideoReady();
  // A passed end time allows a view even while the count is still full, because UpdateInfo may not
  // have reset it yet.
  const bool allowed = videoWatchCount_ < maxVideoCount || watchVideoIntervalTime_ < ShopNowSeconds();
  if (ready && allowed) {
    SetText(buttonText, *this, ShopText("ui_shop_watch_ad", "Watch Ad"));
    SetInteractable(button, *this, true);
    updateTimer_ = false;
  } else {
    SetLocked(ready);
  }
  // Another video is requested only when the player could watch it now, so none is asked for
  // during the countdown.
  if (allowed && !ready) RequestCoinVideo();
}

// Below the limit there is no countdown: the text becomes "Ad not available" without a video, and
// stays as it is when one is ready, which is how a tap locks the button. At the limit, the seconds
// left are turned into milliseconds for the timer text, so 90 s is passed as 90000, and Update
// takes over.
void RewardAdShopElement::SetLocked(bool ready) {
  SetInteractable(button, *this, false);
  if (videoWatchCount_ < maxVideoCount) {
    if (!ready) SetText(buttonText, *this, ShopText("ui_shop_ad_not_available", "Ad not available"));
    return;
  }
  SetText(buttonText, *this, TimerUtils::CreateHHMMSSTimer((watchVideoIntervalTime_ - ShopNowSeconds()) * 1000));
  updateTimer_ = true;
}

void RewardAdShopElement::Update() {
  if (!updateTimer_) return;
  if (watchVideoIntervalTime_ >= ShopNowSeconds()) {
    SetText(buttonText, *this,
            TimerUtils::CreateHHMMSSTimer((watchVideoIntervalTime_ - ShopNowSeconds()) * 1000));
    return;
  }
  // Lowered before UpdateInfo, since that can raise it again through UpdateButton and SetLocked.
  updateTimer_ = false;
  UpdateInfo();
}

void RewardAdShopElement::OnPlayRewardAdClick() {
  // Locked before the video starts, so a second tap cannot start another. The first callback pays
  // the reward, the second only brings the button up to date, and both do nothing if the row is
  // gone.
  SetLocked(true);
  auto life = platform::WeakRef<RewardAdShopElement>(this);
  EventManager::Broadcast(EvAdRewardStart{
      EnumUtils::ConvertIdToSentence(PlayerDataUpdateLocation::Shop_Coins),
      EnumUtils::ConvertIdToSentence(ConsumableType::Coins),
      [life] {
        if (life) life->OnRewarded();
      },
      [life] {
        if (life) life->UpdateButton();
      }});
}

void RewardAdShopElement::OnRewarded() {
  ++videoWatchCount_;
  // The wait starts with the last allowed view, not the first. With a limit of 3 and a delay of
  // 86400, a third view at 1000 sets the end to 87400; the first two leave it unchanged.
  if (videoWatchCount_ >= maxVideoCount) watchVideoIntervalTime_ = ShopNowSeconds() + delaySeconds_;
  // Kept at once: a killed app must not forget a view.
  Save();
  FlyToHud(ConsumableType::Coins, coinIcon, *this);
  EventManager::Broadcast(EvAddConsumable{
      coinsForWatchingAd, 0, ConsumableType::Coins,
      TransactionInfo(PlayerDataUpdateReason::RewardAds, PlayerDataUpdateLocation::Shop_Coins)});
  UpdateButton();
}

// --- LivesShopAdElement ---

void LivesShopAdElement::Serialize(platform::Archive& a) {
  a.Field("liveIcon", liveIcon)
      .Field("button", button)
      .Field("buttonText", buttonText)
      .Field("maxVideoCount", maxVideoCount)
      .Field("livesForWatchingAd", livesForWatchingAd);
}

// Read from preferences at each call and not cached in the row, so a change made by another user
// of the same keys counts at once.
int32_t LivesShopAdElement::VideosWatchCount() {
  return platform::IPreferences::Current().GetInt(kVideosWatchCount, 0);
}

int64_t LivesShopAdElement::WatchVideoIntervalTime() {
  return platform::IPreferences::Current().GetInt(kWatchVideoIntervalTime, 0);
}

// Both conditions are needed. With a limit of 3, three views and an end time of 5000, the row is
// locked at 4999 and open at 5000; with two views it is open at either time.
bool LivesShopAdElement::Locked(int64_t now) const {
  return now < WatchVideoIntervalTime() && VideosWatchCount() >= maxVideoCount;
}

// Repeated calls with the same value do nothing, so OnDisable and OnDestroy can both switch
// listening off without unsubscribing twice.
void LivesShopAdElement::Listen(bool on) {
  if (on == listening_) return;
  listening_ = on;
  if (on) {
    EventManager::Subscribe<&LivesShopAdElement::OnAdAvailability>(this);
  } else {
    EventManager::Unsubscribe<&LivesShopAdElement::OnAdAvailability>(this);
  }
}

void LivesShopAdElement::OnEnable() {
  ShowLockState();
  Listen(true);
  EventManager::Broadcast(EvAdRequestReward{EnumUtils::ConvertIdToSentence(PlayerDataUpdateLocation::Shop_Lives),
                                            EnumUtils::ConvertIdToSentence(ConsumableType::Life)});
}

void LivesShopAdElement::Start() {
  // The limits must be in place before UpdateInfo, which reaches Locked through ShowLockState.
  maxVideoCount = AdConfig().shopVideoMaxCount;
  delaySeconds_ = AdConfig().shopVideoDelayInSeconds;
  UpdateInfo();
}

void LivesShopAdElement::OnDisable() {
  SetRepeating(false);
  Listen(false);
}

void LivesShopAdElement::OnDestroy() {
  SetRepeating(false);
  Listen(false);
}

void LivesShopAdElement::OnAdAvailability(const EvAdAvailabilityChanged&) { ShowLockState(); }

// Looks only at the view limit, not at whether a video is ready; OnPlayRewardAdClick checks that
// again at the tap. The first countdown text is written here, as the repeating call comes only a
// second later.
void LivesShopAdElement::ShowLockState() {
  const int64_t now = ShopNowSeconds();
  if (Locked(now)) {
    SetInteractable(button, *this, false);
    SetText(buttonText, *this, TimerUtils::CreateHHMMSSTimer((WatchVideoIntervalTime() - now) * 1000));
    SetRepeating(true);
    return;
  }
  SetInteractable(button, *this, true);
  SetText(buttonText, *this, ShopText("ui_shop_watch_ad", "Watch Ad"));
  SetRepeating(false);
}

void LivesShopAdElement::UpdateInfo() {
  // Unlike the coin row, the count is cleared as soon as the period is over, even if it was not
  // full. A missing end time reads as 0 and so counts as over.
  if (WatchVideoIntervalTime() < ShopNowSeconds()) {
    platform::IPreferences::Current().SetInt(kVideosWatchCount, 0);
  }
  if (platform::Nimbrel::Instance().IsAdAvailable(platform::EnumAdType::RewardVideo)) {
    ShowLockState();
    return;
  }
  // Without a video the button is only disabled: its text stays, and no countdown runs.
  SetInteractable(button, *this, false);
  SetRepeating(false);
}

void LivesShopAdElement::SetRepeating(bool on) {
  // A full second is set only when the timer starts; switching on a running timer keeps its
  // rhythm, so repeated ShowLockState calls cannot hold back the next tick.
  if (on && !repeating_) untilNextCall_ = 1.f;
  repeating_ = on;
}

void LivesShopAdElement::Update() {
  if (!repeating_) return;
  untilNextCall_ -= platform::Time::unscaledDeltaTime;
  if (untilNextCall_ > 0.f) return;
  // Adding a second instead of setting it keeps the overshoot, so ticks do not drift: at -0.2 the
  // next one is due in 0.8 s. After a long frame the missed ticks are caught up one per frame.
  untilNextCall_ += 1.f;
  UpdateTimer();
}

void LivesShopAdElement::UpdateTimer() {
  const int64_t now = ShopNowSeconds();
  if (WatchVideoIntervalTime() < now) {
    // Stopped before UpdateInfo, which may start it again through ShowLockState.
    SetRepeating(false);
    UpdateInfo();
    return;
  }
  SetText(buttonText, *this, TimerUtils::CreateHHMMSSTimer((WatchVideoIntervalTime() - now) * 1000));
}

void LivesShopAdElement::OnPlayRewardAdClick() {
  if (Locked(ShopNowSeconds()) ||
      !platform::Nimbrel::Instance().IsAdAvailable(platform::EnumAdType::RewardVideo)) {
    return;
  }
  auto& prefs = platform::IPreferences::Current();
  // The period runs from the first video's start, unlike the coin row's. With a delay of 86400, a
  // first tap at 1000 sets the end to 87400 and later videos do not move it. If that video earns
  // nothing, the count stays 0 and the next tap sets the end anew.
  if (VideosWatchCount() == 0) {
    prefs.SetInt(kWatchVideoIntervalTime, static_cast<int>(ShopNowSeconds() + delaySeconds_));
  }
  SetInteractable(button, *this, false);
  // Each tap gets its own number. If tap 1 is followed by tap 2, a late reward from video 1
  // carries 1 while the row holds 2, and is ignored.
  const uint64_t serial = ++videoSerial_;
  auto life = platform::WeakRef<LivesShopAdElement>(this);
  // Only this row's own video, watched to its end, grants the life.
  EventManager::Broadcast(EvAdRewardStart{
      EnumUtils::ConvertIdToSentence(PlayerDataUpdateLocation::Shop_Lives),
      EnumUtils::ConvertIdToSentence(ConsumableType::Life),
      [life, serial] {
        if (life && life->videoSerial_ == serial) life->OnRewarded();
      },
      [life] {
        if (life) life->UpdateInfo();
      }});
}

void LivesShopAdElement::OnRewarded() {
  auto& prefs = platform::IPreferences::Current();
  // Added to the stored value, not to a copy in the row, so views counted elsewhere under the same
  // key are kept. The button is left to the other callback, which runs UpdateInfo.
  prefs.SetInt(kVideosWatchCount, VideosWatchCount() + 1);
  FlyToHud(ConsumableType::Life, liveIcon, *this);
  EventManager::Broadcast(EvAddConsumable{
      livesForWatchingAd, 0, ConsumableType::Life,
      TransactionInfo(PlayerDataUpdateReason::RewardAds, PlayerDataUpdateLocation::Shop_Lives)});
}

// --- PurchaseNotification ---

void PurchaseNotification::Serialize(platform::Archive& a) { a.Field("lifetimeSeconds", lifetimeSeconds); }

void PurchaseNotification::Start() {
  // Remembers that the lock was sent, so OnDestroy releases it exactly once, and not at all for a
  // notice destroyed before its Start.
  locked_ = true;
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, true});
}

void PurchaseNotification::Update() {
  // Unscaled time lets the notice end even when game time is slowed or stopped; otherwise the
  // input lock could last as long as the pause. With a lifetime of 1.5 and frames of 0.5 s, it
  // ends on the third.
  age_ += platform::Time::unscaledDeltaTime;
  if (age_ >= lifetimeSeconds) platform::Destroy(&GetGameObject());
}

// The lock is released here and not in Update, so input comes back however the notice is
// destroyed.
void PurchaseNotification::OnDestroy() {
  if (!locked_) return;
  locked_ = false;
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});
}

// --- ConsumableIconSelector ---

void ConsumableIconSelector::Serialize(platform::Archive& a) {
  a.Field("target", target).Field("type", type).Field("overrides", overrides);
}

void ConsumableIconSelector::Receive(const ConsumableDesc* desc) {
  if (!desc) return;
  // The first override for the type wins over the desc's own icon. An override with an empty
  // sprite keeps the current picture, because SetSprite skips it and the return prevents the
  // default from being used.
  for (const auto& o : overrides) {
    if (o.type == desc->type) {
      SetSprite(target, *this, o.sprite);
      return;
    }
  }
  SetSprite(target, *this, desc->GetIconByType(type));
}

}  // namespace tc
