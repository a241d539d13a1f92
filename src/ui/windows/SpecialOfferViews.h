#pragma once

#include <string>
#include <vector>

#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/SpecialOfferEvents.h"
#include "platform/engine/Component.h"
#include "platform/present/ObjectRef.h"
#include "runtime/Executor.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/Window.h"

namespace tc {

struct EvIapPurchased;

// The map HUD's place for offer icons.
class SpecialOffersView : public platform::Component {
 public:
  platform::ObjectRef slot;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSyncSpecialOfferSlot(SyncSpecialOfferSlot& request);
};

// The countdown icon of one offer; a tap opens the offer's window or the service's splash
// screen.
class SpecialOfferIcon : public platform::Component, public ISpecialOfferIcon {
 public:
  SpecialOfferId id = SpecialOfferId::None;
  StringEvent updateTimer;
  SpecialOfferGameConfig desc;

  void Init(const SpecialOfferGameConfig& config) override { desc = config; }
  void UpdateTimer(const std::string& text) override { updateTimer.Invoke(text); }
  // Bound to the icon's button.
  void OnClick();

  void Serialize(platform::Archive& a) override;
};

// One item of the package on the offer window.
class SpecialOfferRewardSlot : public platform::Component {
 public:
  StringEvent updateCount;
  platform::ObjectRef icon;

  void Serialize(platform::Archive& a) override;
};

// The offer window: the package's contents, the store's title and price, the discount and the
// countdown, and the buy button. It downloads the packages at most three times until the
// product can be bought, and closes when the countdown ends or the product is bought.
class SpecialOfferWindow : public Window, public IWindowContext<SpecialOfferWindowContext> {
 public:
  static constexpr int32_t totalFetchingTries = 3;
  static constexpr const char* kIapAvailable = "IAPAvailable";

  ConsumableIconType consumableIconType = ConsumableIconType::Icon150;
  StringEvent inAppTitle;
  StringEvent inAppPrice;
  StringEvent updateTimer;
  ObjectsArrayEvent updateDiscount;
  BoolEvent arePackgesNotAvailable;
  BoolEvent showLoadingAnimation;
  std::vector<platform::ObjectRef> baseRewardsSlots;
  ObjectsArrayEvent updateCurrencyCount;
  ObjectsArrayEvent updateLivesCount;
  SpecialOfferGameConfig desc;

  void Init(const SpecialOfferGameConfig& config) { desc = config; }
  void Init(const SpecialOfferWindowContext& context) override { desc = context.desc; }
  // Bound to the buy button.
  void OnBuyButtonClick();
  void UpdatePackagesList();
  void FetchPackages();
  void MarkRead();

  // Lives in the window's animator, so its look follows it.
  bool IsPurchaseAvailable() const;
  void SetPurchaseAvailable(bool available);
  // Package downloads this window started.
  int32_t FetchesStarted() const { return fetchesStarted_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnSpecialOfferTimerUpdated(const EvSpecialOfferTimerUpdated& ev);
  void OnIapPurchased(const EvIapPurchased& ev);

  Executor executor_{"StarterPackWindow"};
  // Without an animator (test windows) the flag lives here.
  bool purchaseAvailable_ = false;
  int32_t fetchesStarted_ = 0;
};

void RegisterSpecialOfferViews();

}  // namespace tc
