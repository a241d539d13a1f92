/*
 * Shows special offers to the player: a HUD slot for their icons, the icon itself, and the window
 * that sells one offer. A tap on the icon opens the offer's window and hands over its
 * configuration, or asks the service for a splash screen. The window matches the configured
 * product against the service's packages, downloads them again while the product cannot be bought,
 * and fills its texts and reward slots through bound events. Views, store and profile meet through
 * broadcasts, so each handler filters by offer id or product id.
 */
#include "ui/windows/SpecialOfferViews.h"

#include <memory>
#include <utility>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/CmdIF.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdSequence.h"
#include "runtime/ConditionFunc.h"
#include "runtime/LogUtils.h"
#include "services/IapEvents.h"
#include "ui/UiComponents.h"
#include "ui/WindowContexts.h"
#include "ui/windows/CmdUpdatePackages.h"

namespace tc {

// ---- the HUD's slot ----

void SpecialOffersView::Serialize(platform::Archive& a) { a.Field("slot", slot); }

void SpecialOffersView::OnEnable() {
  EventManager::Subscribe<&SpecialOffersView::OnSyncSpecialOfferSlot>(this);
}

void SpecialOffersView::OnDisable() {
  EventManager::Unsubscribe<&SpecialOffersView::OnSyncSpecialOfferSlot>(this);
}

// Answers through the request itself. When the reference does not resolve, the request goes back
// unchanged, so the asker has to cope with no slot.
void SpecialOffersView::OnSyncSpecialOfferSlot(SyncSpecialOfferSlot& request) {
  if (platform::GameObject* o = slot.Resolve(*this)) request.slot = &o->GetTransform();
}

// ---- the icon ----

void SpecialOfferIcon::Serialize(platform::Archive& a) {
  a.Field("id", id).Field("updateTimer", updateTimer);
}

void SpecialOfferIcon::OnClick() {
  // An in-game window wins over a splash screen when the configuration names both, and the splash
  // screen is not tried even if the window fails to open.
  if (desc.ingameWindowId != WindowID::None) {
    SyncOpenWindow request;
    request.id = desc.ingameWindowId;
    EventManager::SyncBroadcast(request);
    // The opened window comes back in the request and stays null if nothing opened it. Init then
    // replaces whatever desc the window held.
    if (request.window) {
      if (auto* offerWindow = request.window->GetComponent<SpecialOfferWindow>()) {
        offerWindow->Init(desc);
      }
    }
    return;
  }
  if (!desc.splashScreenType.empty()) {
    platform::Nimbrel::Instance().RequestSplashScreen(desc.splashScreenType);
    return;
  }
  LogTemplate::ErrorFormat("Ingame dialog or splash screen type not assigned for special offer {0}",
                           desc.id);
}

// ---- a reward slot ----

void SpecialOfferRewardSlot::Serialize(platform::Archive& a) {
  a.Field("updateCount", updateCount).Field("icon", icon);
}

// ---- the window ----

void SpecialOfferWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("consumableIconType", consumableIconType)
      .Field("inAppTitle", inAppTitle)
      .Field("inAppPrice", inAppPrice)
      .Field("updateTimer", updateTimer)
      .Field("updateDiscount", updateDiscount)
      .Field("arePackgesNotAvailable", arePackgesNotAvailable)
      .Field("showLoadingAnimation", showLoadingAnimation)
      .Field("baseRewardsSlots", baseRewardsSlots)
      .Field("updateCurrencyCount", updateCurrencyCount)
      .Field("updateLivesCount", updateLivesCount);
}

// The animator's parameter outranks the field, so an animation or other code that changes the
// parameter also changes the answer. The field counts only without an animator or when its
// controller lacks the parameter.
bool SpecialOfferWindow::IsPurchaseAvailable() const {
  const platform::Animator* animator = AnimatorOrNull();
  if (animator && animator->HasParameter(kIapAvailable)) return animator->GetBool(kIapAvailable);
  return purchaseAvailable_;
}

// Writes the field even when an animator holds the flag, so the fallback in IsPurchaseAvailable
// agrees with the last value set here.
void SpecialOfferWindow::SetPurchaseAvailable(bool available) {
  purchaseAvailable_ = available;
  platform::Animator* animator = AnimatorOrNull();
  if (animator && animator->HasParameter(kIapAvailable)) animator->SetBool(kIapAvailable, available);
}

void SpecialOfferWindow::OnEnable() {
  Window::OnEnable();
  EventManager::Subscribe<&SpecialOfferWindow::OnSpecialOfferTimerUpdated>(this);
  EventManager::Subscribe<&SpecialOfferWindow::OnIapPurchased>(this);
}

void SpecialOfferWindow::OnDisable() {
  EventManager::Unsubscribe<&SpecialOfferWindow::OnSpecialOfferTimerUpdated>(this);
  EventManager::Unsubscribe<&SpecialOfferWindow::OnIapPurchased>(this);
  Window::OnDisable();
}

// desc must be settled first, because the package lookup, the downloads and MarkRead all read it.
void SpecialOfferWindow::Start() {
  Window::Start();
  // Opened by its id alone (no icon, no context): the configured offer that names this window.
  if (desc.id == SpecialOfferId::None) {
    for (const SpecialOfferGameConfig& offer : GameConfigController::Current().GetConfig().specialOffers) {
      if (offer.ingameWindowId == id) {
        desc = offer;
        break;
      }
    }
  }
  showLoadingAnimation.Invoke(false);
  // Reads the packages the service already holds. If one can be sold, the flag is up before the
  // downloads are queued and their condition fails.
  UpdatePackagesList();
  FetchPackages();
  MarkRead();
}

void SpecialOfferWindow::OnDestroy() {
  Window::OnDestroy();
  executor_.Dispose();
}

void SpecialOfferWindow::UpdatePackagesList() {
  const auto& packages = platform::Nimbrel::Instance().PackagesObject.Packages;
  const platform::Package* package = nullptr;
  for (const auto& p : packages) {
    // A package without entities counts as absent, since there would be nothing to show for it.
    // The first match wins.
    if (p.packageId == desc.productId && !p.Entities.empty()) {
      package = &p;
      break;
    }
  }
  if (package) {
    SyncIapInfo info;
    info.skuId = package->packageId;
    EventManager::SyncBroadcast(info);
    // A package alone is not enough: the store must also know the product and offer it. On failure
    // the purchase flag keeps its earlier value, as this method only ever raises it.
    if (!info.product || !info.product->availableToPurchase) {
      LogTemplate::ErrorFormat("Product not found or not available for purchase {0}", package->id);
    } else {
      // A text key: the package's own display name is the service's, in no player's language.
      inAppTitle.Invoke(info.title.value_or(std::string()));
      inAppPrice.Invoke(info.product->priceText);
      // The starter pack always shows its own figure, whatever the configuration says.
      const int32_t discount = desc.id == SpecialOfferId::StarterPack_2_0 ? 350 : desc.discount;
      updateDiscount.Invoke({FormatArg(discount)});
      size_t slotIndex = 0;
      for (const platform::PackageEntity& entity : package->Entities) {
        const ConsumableType type = ConsumableDesc::GetConsumableType(entity);
        if (type == ConsumableType::Keys || type == ConsumableType::Coins) {
          updateCurrencyCount.Invoke({FormatArg(entity.amount)});
        } else if (type == ConsumableType::Life) {
          LogTemplate::Debug("Life here!");
          updateLivesCount.Invoke({FormatArg(entity.amount)});
        } else if (slotIndex < baseRewardsSlots.size()) {
          SyncConsumableDesc descRequest;
          descRequest.type = type;
          const ConsumableDesc* consumable = EventManager::SyncBroadcast(descRequest).desc;
          if (!consumable) {
            LogTemplate::ErrorFormat("Desc not found in start pack dialog for {0}", type);
            // Leaves slotIndex alone, so the next item takes this slot and no gap appears.
            continue;
          }
          if (auto* slot = baseRewardsSlots[slotIndex].Get<SpecialOfferRewardSlot>(*this)) {
            if (auto* image = slot->icon.Get<platform::Image>(*slot)) {
              const std::string& sprite = consumable->GetIconByType(consumableIconType);
              if (!sprite.empty()) image->SetSprite(sprite);
            }
            slot->updateCount.Invoke(std::to_string(entity.amount));
          }
          ++slotIndex;
        }
      }
      SetPurchaseAvailable(true);
    }
  }
  // Runs on every path, also when no package matched, so the notice always reflects the current
  // flag.
  arePackgesNotAvailable.Invoke(!IsPurchaseAvailable());
}

// Queues all the tries at once, each behind its own test of the flag. If the second download makes
// the product available, the third is skipped and fetchesStarted_ ends at 2. The steps capture a
// bare this, so they must not outlive the window; OnDestroy disposes the executor that holds them.
void SpecialOfferWindow::FetchPackages() {
  for (int32_t i = 0; i < totalFetchingTries; ++i) {
    auto fetch = std::make_unique<CmdSequence>();
    fetch->Add<CmdInvokeAction<>>([this] {
      ++fetchesStarted_;
      arePackgesNotAvailable.Invoke(false);
      showLoadingAnimation.Invoke(true);
    });
    fetch->Add<CmdUpdatePackages>();
    fetch->Add<CmdInvokeAction<>>([this] {
      // Evaluates the new packages before the loading animation goes off, and raises the flag that
      // the next try's condition reads.
      UpdatePackagesList();
      showLoadingAnimation.Invoke(false);
    });
    executor_.AddCommand(std::make_unique<CmdIF>(
        std::make_shared<ConditionFunc>([this] { return !IsPurchaseAvailable(); }), std::move(fetch),
        nullptr));
  }
}

// The stats record belongs to whoever answers the request. It is changed in place before the
// broadcast, so listeners receive it already marked as shown. With no answer, nothing is
// announced.
void SpecialOfferWindow::MarkRead() {
  SyncSpecialOfferStats request;
  request.id = desc.id;
  EventManager::SyncBroadcast(request);
  if (!request.stats) return;
  request.stats->wasShown = true;
  EventManager::Broadcast(EvUpdateSpecialOffer{*request.stats});
}

void SpecialOfferWindow::OnSpecialOfferTimerUpdated(const EvSpecialOfferTimerUpdated& ev) {
  // Timer events arrive for other offers too. For this one, a remaining time of exactly zero
  // closes the window.
  if (ev.id != desc.id) return;
  if (ev.timeLeftInMS != 0) {
    updateTimer.Invoke(ev.timeText);
  } else {
    Close();
  }
}

// Only asks for the purchase. The window stays open until OnIapPurchased hears of the same
// product.
void SpecialOfferWindow::OnBuyButtonClick() { EventManager::Broadcast(EvIapPurchase{desc.productId}); }

void SpecialOfferWindow::OnIapPurchased(const EvIapPurchased& ev) {
  if (ev.productId == desc.productId) Close();
}

void RegisterSpecialOfferViews() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<SpecialOffersView>("SpecialOffersView");
  registry.Register<SpecialOfferIcon>("SpecialOfferIcon").Method<&SpecialOfferIcon::OnClick>("OnClick");
  registry.Register<SpecialOfferRewardSlot>("SpecialOfferRewardSlot");
  RegisterWindow<SpecialOfferWindow>("SpecialOfferWindow")
      .Method<&SpecialOfferWindow::OnBuyButtonClick>("OnBuyButtonClick");
  WindowContexts::Register<SpecialOfferWindow, SpecialOfferWindowContext>(
      "SpecialOfferWindow", "SpecialOfferWindowContext");
}

}  // namespace tc
