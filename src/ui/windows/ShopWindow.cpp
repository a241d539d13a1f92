/*
 * Builds the rows of one shop tab at a time and rebuilds them as the player's goods or the store
 * change. Start, the tab buttons, Init and the event handlers all lead to OpenTab, which clears
 * what the last tab left and then fills the chosen one through AddRow. AddRow counts the rows that
 * sell something, and that count decides both the "not available" flag and whether FetchPackages
 * still has work to do. ShopActions picks the window to open for a shop type, and RegisterShop
 * ties the components and their button methods to names.
 */
#include "ui/windows/ShopWindow.h"

#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/TileSetShopEvents.h"
#include "gameplay/story/TutorialAnchor.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/present/Widgets.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/CmdIF.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdSequence.h"
#include "runtime/ConditionFunc.h"
#include "ui/UiComponents.h"
#include "ui/WindowContexts.h"
#include "ui/windows/HUDAnimationLayer.h"
#include "ui/windows/HUDLocationTopStars.h"
#include "ui/windows/ShopElements.h"

namespace tc {

namespace {
// Written by the purchase handler: 1 once anything was bought on the device.
constexpr const char* kIapPurchased = "IapPurchased";
}  // namespace

// --- ShopWindow ---

void ShopWindow::Serialize(platform::Archive& a) {
  // The base fields go first. CurrentShop, positionInScroll and currentOpenTileTab are left out
  // because they are running state, set by OpenTab, FocusTileStrip and the tile-set handlers.
  Window::Serialize(a);
  a.Field("overrideShopType", overrideShopType)
      .Field("tabs", tabs)
      .Field("contentSettings", contentSettings)
      .Field("friendLifeRequestElementTemplate", friendLifeRequestElementTemplate)
      .Field("inAppElementTemplate", inAppElementTemplate)
      .Field("rewardedVideoElementTemplate", rewardedVideoElementTemplate)
      .Field("livesElementTemplate", livesElementTemplate)
      .Field("livesVideoElementTemplate", livesVideoElementTemplate)
      .Field("livesMaxUpElementTemplate", livesMaxUpElementTemplate)
      .Field("iapBundleElementTemplate", iapBundleElementTemplate)
      .Field("bundlesElementTemplate", bundlesElementTemplate)
      .Field("content", content)
      .Field("scrollRectShop", scrollRectShop)
      .Field("removeAdsBanner", removeAdsBanner)
      .Field("arePackgesNotAvailable", arePackgesNotAvailable)
      .Field("showLoadingAnimation", showLoadingAnimation)
      .Field("tileToggleTemplate", tileToggleTemplate)
      .Field("tileSetElementTemplate", tileSetElementTemplate)
      .Field("tileTogglesContainer", tileTogglesContainer)
      .Field("tileTogglesScroll", tileTogglesScroll)
      .Field("tileSetsListOfObjects", tileSetsListOfObjects)
      .Field("positionInScrollAdditionalValue", positionInScrollAdditionalValue);
}

// The tab is kept as a plain number, so renumbering ShopType changes what a stored value opens.
// Without a stored value the bundles tab is used. The cast checks no range; OpenTab gives a type
// it has no case for an empty tab.
ShopType ShopWindow::LastOpenedShopTab() {
  return static_cast<ShopType>(platform::IPreferences::Current().GetInt(
      kLastOpenedShopTab, static_cast<int>(ShopType::BundlesShop)));
}

void ShopWindow::SetLastOpenedShopTab(ShopType type) {
  platform::IPreferences::Current().SetInt(kLastOpenedShopTab, static_cast<int>(type));
}

// Each subscription here needs its partner in OnDisable, and a new handler has to be added to both
// lists.
void ShopWindow::OnEnable() {
  Window::OnEnable();
  EventManager::Subscribe<&ShopWindow::OnConsumableChanged>(this);
  EventManager::Subscribe<&ShopWindow::OnIapOneLifeUpMaxPurchase>(this);
  EventManager::Subscribe<&ShopWindow::OpenNewTileSet>(this);
  EventManager::Subscribe<&ShopWindow::UpdateToggleCheckBox>(this);
  EventManager::Subscribe<&ShopWindow::OnIapInitialized>(this);
}

void ShopWindow::OnDisable() {
  Window::OnDisable();
  EventManager::Unsubscribe<&ShopWindow::OnConsumableChanged>(this);
  EventManager::Unsubscribe<&ShopWindow::OnIapOneLifeUpMaxPurchase>(this);
  EventManager::Unsubscribe<&ShopWindow::OpenNewTileSet>(this);
  EventManager::Unsubscribe<&ShopWindow::UpdateToggleCheckBox>(this);
  EventManager::Unsubscribe<&ShopWindow::OnIapInitialized>(this);
}

void ShopWindow::Update() {
  Window::Update();
  if (!rebuildDue_) return;
  // Cleared before the rebuild, so a balance change announced while OpenTab runs asks for another
  // rebuild instead of being lost. Several changes before one Update cost a single rebuild.
  rebuildDue_ = false;
  OpenTab(CurrentShop);
}

void ShopWindow::Start() {
  Window::Start();
  // An Init that came before Start has already set overrideShopType, so its tab wins over the
  // remembered one.
  OpenTab(overrideShopType == ShopType::None ? LastOpenedShopTab() : overrideShopType);
}

void ShopWindow::OnOpened() {
  Window::OnOpened();
  EventManager::Broadcast(EvShopBundleTabOpened{});
}

void ShopWindow::OnDestroy() {
  // The executor holds the tries queued by FetchPackages, so it is disposed of before the base
  // class takes the window down.
  executor_.Dispose();
  Window::OnDestroy();
}

void ShopWindow::Init(const ShopType& type) {
  // Set before OpenTab, which stores the last opened tab only while this is None; a tab forced
  // from outside therefore never replaces the player's own choice.
  overrideShopType = type;
  SyncCurrentTileSetType current;
  // OpenNewTileSet compares against this value to ignore an event about the set already in use.
  currentOpenTileTab = EventManager::SyncBroadcast(current).tileSetType;
  if (Opened()) OpenTab(type);
}

const ShopContentDescriptions* ShopWindow::Content() const {
  // An empty reference means the descriptions sit on the window's own object. The result can be
  // null, and the callers check for it.
  if (contentSettings.Empty()) return GetComponent<ShopContentDescriptions>();
  return contentSettings.Get<ShopContentDescriptions>(*this);
}

void ShopWindow::ClearRows() {
  for (auto& row : shopElements_) {
    // The references are weak: a row destroyed elsewhere reads as empty and is skipped.
    if (row) platform::Destroy(row.Get());
  }
  shopElements_.clear();
  // Has to fall together with the rows, or IsPurchaseAvailable would go on reporting rows that are
  // gone.
  purchaseRows_ = 0;
}

// Returns null, and counts nothing, when the template is empty or no object comes of it. `sells`
// marks rows that count for IsPurchaseAvailable. After ClearRows the numbering starts again at
// Row0.
platform::GameObject* ShopWindow::AddRow(const platform::TemplateRef& tpl, bool sells) {
  if (tpl.Empty()) return nullptr;
  platform::GameObject* parent = content.Resolve(*this);
  platform::GameObject* row = platform::Instantiate(tpl.Get(), parent ? &parent->GetTransform() : &GetTransform());
  if (!row) return nullptr;
  // Rows by place, so that a headless tap can name one ("Row0").
  row->SetName("Row" + std::to_string(shopElements_.size()));
  shopElements_.emplace_back(row);
  if (sells) ++purchaseRows_;
  return row;
}

void ShopWindow::OpenTab(ShopType id) { OpenTab(id, std::nullopt); }

// Order matters here: everything the previous tab left behind is reset first, then the switch
// fills the new tab. Calling it again for the same tab is a full rebuild, which Update relies on.
void ShopWindow::OpenTab(ShopType id, std::optional<ConsumableType> chosenTileSet) {
  // Switching the tab's toggle on calls back here; this call builds the tab.
  if (switchingToggle_) return;
  CurrentShop = id;
  for (const auto& tab : tabs) {
    if (tab.type != id) continue;
    if (auto* toggle = tab.toggle.Get<platform::Toggle>(*this)) {
      switchingToggle_ = true;
      toggle->SetIsOn(true);
      switchingToggle_ = false;
    }
    break;
  }
  if (overrideShopType == ShopType::None) SetLastOpenedShopTab(id);
  ClearRows();
  ClearTileToggles();
  waitingForStore_ = false;
  // Drops tries still queued by the in-app tab. One that ran later would call UpdatePackagesList,
  // clearing this tab's rows and putting coin packages in their place.
  executor_.ClearCommands();
  showLoadingAnimation.Invoke(false);
  arePackgesNotAvailable.Invoke(false);
  if (platform::GameObject* scroll = scrollRectShop.Resolve(*this)) {
    // BuildTileSetTab switches this scrolling off, so every other tab has to get it back here.
    if (auto* rect = scroll->GetComponent<platform::ScrollRect>()) rect->SetEnabled(true);
  }
  if (platform::IPreferences::Current().GetInt(kIapPurchased, 0) == 1) {
    if (platform::GameObject* banner = removeAdsBanner.Resolve(*this)) banner->SetActive(false);
  }
  switch (id) {
    case ShopType::LivesShop: {
      AddRow(friendLifeRequestElementTemplate, false);
      SyncLivesToRefill missing;
      // The video row is offered only when at least one life is missing; with full lives the count
      // is 0 and the row is left out.
      if (EventManager::SyncBroadcast(missing).count >= 1) AddRow(livesVideoElementTemplate, false);
      CreateElementsForShop(ShopType::LivesShop, livesElementTemplate);
      break;
    }
    case ShopType::BundlesShop:
      // The soft-currency rows go in first, so UpdateBundlePackages already finds them in the
      // purchase count when it sets the flags, and the tutorial anchor step comes last because it
      // looks at all rows.
      CreateElementsForShop(ShopType::BundlesShop, bundlesElementTemplate);
      UpdateBundlePackages();
      KeepFirstRowsTutorialAnchor();
      break;
    case ShopType::InAppShop:
      showLoadingAnimation.Invoke(false);
      // Shows at once whatever packages are known already; FetchPackages then queues tries that
      // matter only if no selling row came of it.
      UpdatePackagesList();
      FetchPackages();
      break;
    case ShopType::TileSetShop:
      BuildTileSetTab(chosenTileSet);
      break;
    default:
      break;
  }
}

void ShopWindow::KeepFirstRowsTutorialAnchor() {
  // Only the first row can be pointed at by the tutorial.
  bool first = true;
  for (auto& row : shopElements_) {
    if (!row) continue;
    for (TutorialAnchor* anchor : row->GetComponentsInChildren<TutorialAnchor>(true)) {
      if (first) {
        anchor->SetEnabled(true);
      } else {
        platform::Destroy(anchor);
      }
    }
    // Turns false after the first living row even if that row had no anchor, so the anchor never
    // moves down to a later row.
    first = false;
  }
}

void ShopWindow::CreateElementsForShop(ShopType shopType, const platform::TemplateRef& tpl) {
  const ShopContentDescriptions* settings = Content();
  if (!settings) return;
  for (const auto& row : ShopCatalogue::SoftCurrencyRows(shopType, settings->bundleDescs)) {
    // The special lives row needs three things: the lives tab, a template for it, and MaxLife1 as
    // the bundle's first entity. The emptiness test must stay ahead of front(). A bundle with
    // MaxLife1 in second place gets the ordinary row.
    const bool maxUp = shopType == ShopType::LivesShop && !livesMaxUpElementTemplate.Empty() &&
                       !row.bundle->Entities.empty() &&
                       ConsumableDesc::GetConsumableType(row.bundle->Entities.front().Id) ==
                           ConsumableType::MaxLife1;
    platform::GameObject* made = AddRow(maxUp ? livesMaxUpElementTemplate : tpl, true);
    // A missing template ends the whole list, not just this row.
    if (!made) return;
    if (auto* element = made->GetComponent<BundlesShopElement>()) {
      element->Init(*row.bundle, *row.desc, consumableHelper_);
    }
  }
}

// Call it after the rows are added, since it reads their count. With no selling rows and a ready
// store the "not available" flag goes on; with the store not ready the loading animation shows
// instead. It never turns the animation off: OpenTab and the last step of a fetch try do that.
void ShopWindow::ShowPackageFlags(bool storeNotReady) {
  waitingForStore_ = storeNotReady;
  arePackgesNotAvailable.Invoke(!IsPurchaseAvailable() && !storeNotReady);
  if (storeNotReady) showLoadingAnimation.Invoke(true);
}

void ShopWindow::UpdateBundlePackages() {
  bool storeNotReady = false;
  if (const ShopContentDescriptions* settings = Content()) {
    // The catalogue call also receives storeNotReady, which is passed on to the flags once the
    // rows are in.
    for (const auto& row : ShopCatalogue::BundlePackageRows(settings->iapProductIds, storeNotReady)) {
      platform::GameObject* made = AddRow(iapBundleElementTemplate, true);
      if (!made) break;
      if (auto* element = made->GetComponent<BundleIapShopElement>()) {
        element->Init(*row.package, *row.info.product, row.info.sprite.value_or(""),
                      row.info.title.value_or(""));
      }
    }
  }
  ShowPackageFlags(storeNotReady);
}

void ShopWindow::UpdatePackagesList() {
  // Fetch tries call this method without going through OpenTab, so it clears for itself; otherwise
  // each try would add a second video row.
  ClearRows();
  AddRow(rewardedVideoElementTemplate, false);
  bool storeNotReady = false;
  if (const ShopContentDescriptions* settings = Content()) {
    for (const auto& row : ShopCatalogue::CoinPackageRows(settings->iapProductIds, storeNotReady)) {
      platform::GameObject* made = AddRow(inAppElementTemplate, true);
      if (!made) break;
      if (auto* element = made->GetComponent<InAppShopElement>()) {
        element->Init(*row.package, *row.info.product, row.info.sprite.value_or(""),
                      row.info.title.value_or(""), row.promotionOrNull);
      }
    }
  }
  ShowPackageFlags(storeNotReady);
}

// Queues totalFetchingTries (3) attempts, each guarded by a condition on IsPurchaseAvailable. The
// steps hold only a weak reference, because they may run after the window is gone.
void ShopWindow::FetchPackages() {
  auto life = platform::WeakRef<ShopWindow>(this);
  for (int i = 0; i < totalFetchingTries; ++i) {
    auto attempt = std::make_unique<CmdSequence>();
    attempt->Add<CmdInvokeAction<>>([life] {
      if (life) life->arePackgesNotAvailable.Invoke(false);
    });
    attempt->Add<CmdInvokeAction<>>([life] {
      if (life) life->showLoadingAnimation.Invoke(true);
    });
    attempt->Add<CmdUpdatePackages>();
    attempt->Add<CmdInvokeAction<>>([life] {
      if (life) life->UpdatePackagesList();
    });
    attempt->Add<CmdInvokeAction<>>([life] {
      // Runs after UpdatePackagesList, which has just refreshed waitingForStore_: the animation
      // stops unless the rows still wait for the store.
      if (life) life->showLoadingAnimation.Invoke(life->waitingForStore_);
    });
    // The count is read when the condition is evaluated, not when the try is queued, so a later
    // try sees the rows an earlier one built.
    auto empty = std::make_shared<ConditionFunc>(
        [life] { return life && life->IsPurchaseAvailable(); }, true);
    executor_.AddCommand(std::make_unique<CmdIF>(empty, std::move(attempt), nullptr));
  }
}

// --- ShopActions ---

void ShopActions::OpenShop(ShopType id) {
  SyncIsWindowOpened opened;
  opened.id = WindowID::Shop;
  if (EventManager::SyncBroadcast(opened).opened) {
    SyncGetTopWindow top;
    Window* window = EventManager::SyncBroadcast(top).window;
    if (window && window->id == WindowID::Shop) {
      const auto* shop = dynamic_cast<const ShopWindow*>(window);
      if (shop && shop->CurrentShop == id) return;
    }
  }
  SyncGetOrOpenWindow request;
  switch (id) {
    case ShopType::LivesShop: request.id = WindowID::SimpleShopLives; break;
    case ShopType::BundlesShop: request.id = WindowID::SimpleShopBundles; break;
    case ShopType::InAppShop: request.id = WindowID::SimpleShopInApp; break;
    default: return;
  }
  EventManager::SyncBroadcast(request);
}

// --- registration ---

void RegisterShop() {
  // The strings are the names under which components and button methods are looked up, and may
  // differ from the C++ name: "OpenShop" runs OpenConfiguredShop. The casts pick the BuyBundle
  // overload without arguments.
  auto& registry = platform::ComponentRegistry::Instance();
  RegisterWindow<ShopWindow>("ShopWindow")
      .Method<&ShopWindow::OpenBundlesTab>("OpenBundlesTab")
      .Method<&ShopWindow::OpenLivesTab>("OpenLivesTab")
      .Method<&ShopWindow::OpenInAppTab>("OpenInAppTab")
      .Method<&ShopWindow::OpenTileSetTab>("OpenTileSetTab");
  registry.Register<ShopContentDescriptions>("ShopContentDescriptions");
  registry.Register<ShopActions>("ShopActions").Method<&ShopActions::OpenConfiguredShop>("OpenShop");
  registry.Register<InAppShopElement>("InAppShopElement")
      .Method<&InAppShopElement::OnBuyButtonClick>("OnBuyButtonClick");
  registry.Register<BundleContentElement>("BundleContentElement");
  registry.Register<BundlesShopElement>("BundlesShopElement")
      .Method<static_cast<void (BundlesShopElement::*)()>(&BundlesShopElement::BuyBundle)>("BuyBundle");
  registry.Register<BundleIapShopElement>("BundleIapShopElement")
      .Method<&BundleIapShopElement::OnBuyButtonClick>("OnBuyButtonClick");
  registry.Register<LivesShopElement>("LivesShopElement")
      .Method<static_cast<void (BundlesShopElement::*)()>(&BundlesShopElement::BuyBundle)>("BuyBundle");
  registry.Register<LiveMaxUpShopElement>("LiveMaxUpShopElement")
      .Method<static_cast<void (BundlesShopElement::*)()>(&BundlesShopElement::BuyBundle)>("BuyBundle")
      .Method<&LiveMaxUpShopElement::OnBuyButtonClick>("OnBuyButtonClick");
  registry.Register<RewardAdShopElement>("RewardAdShopElement")
      .Method<&RewardAdShopElement::OnPlayRewardAdClick>("OnPlayRewardAdClick");
  registry.Register<LivesShopAdElement>("LivesShopAdElement")
      .Method<&LivesShopAdElement::OnPlayRewardAdClick>("OnPlayRewardAdClick");
  registry.Register<PurchaseNotification>("PurchaseNotification");
  registry.Register<ConsumableIconSelector>("ConsumableIconSelector")
      .Method<&ConsumableIconSelector::Receive>("Receive");
  registry.Register<HUDAnimationLayer>("HUDAnimationLayer");
  RegisterHUDLocationTopStars(registry);
  RegisterTileSetShop();
  // A picture of the shop names its tab ("LivesShop").
  WindowContexts::Register<ShopWindow, ShopType>("ShopWindow", "ShopType");
}

}  // namespace tc
