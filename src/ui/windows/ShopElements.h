#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/present/ObjectRef.h"
#include "platform/sdk/NimbrelRecords.h"
#include "platform/store/Store.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/windows/ShopCatalogue.h"

namespace tc {

class ConsumableHelper;
struct EvAdAvailabilityChanged;

// A coin pack for real money; its coins fly to the bar when its own product is bought.
class InAppShopElement : public platform::Component {
 public:
  StringEvent inAppTitle;
  StringEvent baseCount;
  StringEvent inAppPrice;
  StringEvent stickerLabel;
  BoolEvent hasPromotionContent;
  StringEvent newCount;
  ConsumableIconType consumableIconType = ConsumableIconType::Icon150;
  platform::ObjectRef consumableIcon;
  platform::ObjectRef consumableBack;

  void Init(const platform::Package& package, const platform::StoreProduct& product,
            const std::string& sprite, const std::string& title,
            const platform::Promotion* promotionOrNull);
  void OnBuyButtonClick();

  const platform::Package& Package() const { return package_; }
  bool Listening() const { return listening_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  void OnIAPPurchased(const EvIapPurchased& e);

  platform::Package package_;
  platform::StoreProduct product_;
  std::string titleTextId_;
  std::optional<platform::Promotion> promotion_;
  bool listening_ = false;
};

// One line of a bundle row: what one entity gives.
class BundleContentElement : public platform::Component {
 public:
  ConsumableType type = ConsumableType::None;
  BoolEvent isActive;
  platform::ObjectRef icon;
  ObjectsArrayEvent count;
  ObjectsArrayEvent newCount;
  BoolEvent hasPromotion;

  void Fill(int32_t entityId, int32_t amount, const platform::Promotion* promotionOrNull,
            ConsumableIconType iconType);

  void Serialize(platform::Archive& a) override;
};

// The view both bundle rows share.
struct BundleRowView {
  StringEvent title;
  StringEvent price;
  BoolEvent hasPromotion;
  StringEvent stickerLabel;
  ConsumableIconType iconType = ConsumableIconType::Icon92;
  platform::ObjectRef icon;
  std::vector<platform::ObjectRef> content;
  platform::TemplateRef purchaseNotification;
  platform::ObjectRef layoutGroup;

  void Serialize(platform::Archive& a);
  // The promotion sticker and the content rows from the entities (id, amount).
  void Fill(platform::Component& owner, const platform::Promotion* promotionOrNull,
            const std::vector<std::pair<int32_t, int32_t>>& entities);
  std::vector<BundleContentElement*> ContentRows(const platform::Component& owner) const;
  void ShowNotification() const;
};

// A service bundle for coins, bought through the window's shared transaction helper.
class BundlesShopElement : public platform::Component {
 public:
  BundleRowView view;
  int32_t bundleId = 0;

  virtual void Init(const platform::Bundle& bundle, const ShopBundleDesc& desc,
                    ConsumableHelper& helper);
  // The buy button.
  virtual void BuyBundle();
  void BuyBundle(std::function<void()> startedOrNull, PlayerDataUpdateLocation location);

  std::vector<BundleContentElement*> ContentRows() const { return view.ContentRows(*this); }

  void Serialize(platform::Archive& a) override;

 protected:
  // The unlimited-lives confirmation when one content row of `single` runs; else buys.
  void BuyWithConfirmationFor(ConsumableType single);
  ConsumableHelper* helper_ = nullptr;

 private:
  void OnTransactionCompleted();
};

// A bundle of several goods for real money.
class BundleIapShopElement : public platform::Component {
 public:
  BundleRowView view;

  void Init(const platform::Package& package, const platform::StoreProduct& product,
            const std::string& sprite, const std::string& title);
  void OnBuyButtonClick();

  const platform::Package& Package() const { return package_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnDisable() override;

 private:
  void OnIAPPurchased(const EvIapPurchased& e);
  platform::Package package_;
  bool listening_ = false;
};

// Lives for coins; asks first while unlimited lives run.
class LivesShopElement : public BundlesShopElement {
 public:
  ObjectsArrayEvent titleArgs;
  platform::ObjectRef sticker;
  platform::ObjectRef stickerText;
  int32_t promotionLifeBundleId = 100243;

  void Init(const platform::Bundle& bundle, const ShopBundleDesc& desc,
            ConsumableHelper& helper) override;
  void BuyBundle() override;

  void Serialize(platform::Archive& a) override;
};

// One more life slot, for coins or real money.
class LiveMaxUpShopElement : public BundlesShopElement {
 public:
  static constexpr const char* kProductId = "com.dazarazovo.qzr.maxlive1";
  ObjectsArrayEvent titleArgs;

  void Init(const platform::Bundle& bundle, const ShopBundleDesc& desc,
            ConsumableHelper& helper) override;
  void BuyBundle() override;
  void OnBuyButtonClick();

  void Serialize(platform::Archive& a) override;
};

// Coins for a video: a few per period, then a countdown until the period ends.
class RewardAdShopElement : public platform::Component {
 public:
  static constexpr const char* kVideoWatchCount = "VideoWatchCount";
  static constexpr const char* kWatchVideoIntervalTime = "WatchVideoIntervalTime";

  platform::ObjectRef coinIcon;
  platform::ObjectRef button;
  platform::ObjectRef buttonText;
  platform::ObjectRef rewardCountText;
  int32_t maxVideoCount = 3;
  int32_t coinsForWatchingAd = 5;

  void OnPlayRewardAdClick();

  int32_t VideoWatchCount() const { return videoWatchCount_; }
  int64_t WatchVideoIntervalTime() const { return watchVideoIntervalTime_; }
  bool TimerOn() const { return updateTimer_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void UpdateInfo();
  void UpdateButton();
  void SetLocked(bool ready);
  void OnRewarded();
  void Save() const;
  void OnAdAvailability(const EvAdAvailabilityChanged& e);

  bool updateTimer_ = false;
  int32_t videoWatchCount_ = 0;
  int64_t watchVideoIntervalTime_ = 0;
  int64_t delaySeconds_ = 86400;
};

// A life for a video while a life is missing; its counters are shared with the failed-level
// window's video.
class LivesShopAdElement : public platform::Component {
 public:
  static constexpr const char* kVideosWatchCount = "VideosWatchCountRetry";
  static constexpr const char* kWatchVideoIntervalTime = "WatchVideoIntervalTimeRetry";

  platform::ObjectRef liveIcon;
  platform::ObjectRef button;
  platform::ObjectRef buttonText;
  int32_t maxVideoCount = 3;
  int32_t livesForWatchingAd = 1;

  void OnPlayRewardAdClick();

  static int32_t VideosWatchCount();
  static int64_t WatchVideoIntervalTime();
  bool RepeatingCallOn() const { return repeating_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool Locked(int64_t now) const;
  void ShowLockState();
  void UpdateInfo();
  void UpdateTimer();
  void SetRepeating(bool on);
  void OnRewarded();
  void OnAdAvailability(const EvAdAvailabilityChanged& e);
  void Listen(bool on);

  bool listening_ = false;
  bool repeating_ = false;
  float untilNextCall_ = 0.f;
  int64_t delaySeconds_ = 86400;
  uint64_t videoSerial_ = 0;
};

// A short notice after a purchase: player input stays locked while it lives, and it ends by
// itself after `lifetimeSeconds`.
class PurchaseNotification : public platform::Component {
 public:
  float lifetimeSeconds = 1.5f;

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool locked_ = false;
  float age_ = 0.f;
};

// Shows a consumable's icon, with sprites of its own for some types.
struct ConsumableIconOverride {
  ConsumableType type = ConsumableType::None;
  std::string sprite;
  void Serialize(platform::Archive& a) { a.Field("type", type).Field("sprite", sprite); }
};

class ConsumableIconSelector : public platform::Component {
 public:
  platform::ObjectRef target;
  ConsumableIconType type = ConsumableIconType::Icon92;
  std::vector<ConsumableIconOverride> overrides;

  void Receive(const ConsumableDesc* desc);

  void Serialize(platform::Archive& a) override;
};

// The current UTC time in whole seconds, as the shop's video limits count it.
int64_t ShopNowSeconds();

}  // namespace tc
