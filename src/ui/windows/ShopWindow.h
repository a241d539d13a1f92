#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/profile/ConsumableHelper.h"
#include "gameplay/profile/WindowEvents.h"
#include "platform/engine/Template.h"
#include "platform/present/ObjectRef.h"
#include "runtime/Executor.h"
#include "runtime/ICommand.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/Window.h"
#include "ui/windows/CmdUpdatePackages.h"
#include "ui/windows/ShopCatalogue.h"
#include "ui/windows/TileSetShop.h"

namespace tc {

struct EvIapOneLifeUpMaxPurchase;
struct EvTileSetChanged;
struct EvTileUpdateTileToggles;

// One tab button of the tabbed shop.
struct ShopTabDescription {
  ShopType type = ShopType::None;
  platform::ObjectRef toggle;
  void Serialize(platform::Archive& a) { a.Field("type", type).Field("toggle", toggle); }
};

// What the shop may offer: bundle looks by the service's labels, and the store products in
// display order.
class ShopContentDescriptions : public platform::Component {
 public:
  std::vector<ShopBundleDesc> bundleDescs;
  std::vector<std::string> iapProductIds;
  std::vector<TileSetDescription> tileSets;

  void Serialize(platform::Archive& a) override {
    a.Field("bundleDescs", bundleDescs).Field("iapProductIds", iapProductIds);
    a.Field("tileSets", tileSets);
  }
};

// The shop: the tabbed window (Shop) remembers its last tab; the single-tab windows fix theirs
// in `overrideShopType`. A tab is rebuilt from scratch whenever it is shown and after every
// balance change.
class ShopWindow : public Window, public IWindowContext<ShopType> {
 public:
  static constexpr const char* kLastOpenedShopTab = "LastOpenedShopTab";
  static constexpr int32_t totalFetchingTries = 3;

  ShopType overrideShopType = ShopType::None;
  std::vector<ShopTabDescription> tabs;
  platform::ObjectRef contentSettings;  // ShopContentDescriptions; this object's when empty
  platform::TemplateRef friendLifeRequestElementTemplate;
  platform::TemplateRef inAppElementTemplate;
  platform::TemplateRef rewardedVideoElementTemplate;
  platform::TemplateRef livesElementTemplate;
  platform::TemplateRef livesVideoElementTemplate;
  // The lives row of a bundle that raises the lives limit (MaxLife1 first).
  platform::TemplateRef livesMaxUpElementTemplate;
  platform::TemplateRef iapBundleElementTemplate;
  platform::TemplateRef bundlesElementTemplate;
  platform::ObjectRef content;
  platform::ObjectRef scrollRectShop;
  platform::ObjectRef removeAdsBanner;
  BoolEvent arePackgesNotAvailable;
  BoolEvent showLoadingAnimation;
  // The tile-set tab: a strip of toggles over one large element.
  platform::TemplateRef tileToggleTemplate;
  platform::TemplateRef tileSetElementTemplate;
  platform::ObjectRef tileTogglesContainer;
  platform::ObjectRef tileTogglesScroll;  // the strip's ScrollRect
  platform::ObjectRef tileSetsListOfObjects;  // TileSetsListOfObjects; this object's when empty
  float positionInScrollAdditionalValue = 1.25f;

  ShopType CurrentShop = ShopType::None;
  float positionInScroll = 0.f;
  ConsumableType currentOpenTileTab = ConsumableType::None;

  void OpenTab(ShopType id);
  // The tab buttons (a button passes no value).
  void OpenBundlesTab() { OpenTab(ShopType::BundlesShop); }
  void OpenLivesTab() { OpenTab(ShopType::LivesShop); }
  void OpenInAppTab() { OpenTab(ShopType::InAppShop); }
  void OpenTileSetTab() { OpenTab(ShopType::TileSetShop); }
  // The tile-set tab on a chosen set; none: the selected one.
  void OpenTab(ShopType id, std::optional<ConsumableType> chosenTileSet);
  // Fixes the tab (and takes the selected tile set); an opened window shows it at once.
  void Init(const ShopType& type) override;
  // Any row that sells something; the video rows and the friends' row do not count.
  bool IsPurchaseAvailable() const { return purchaseRows_ > 0; }
  const std::vector<platform::WeakRef<platform::GameObject>>& Rows() const { return shopElements_; }
  const std::vector<ConsumableType>& TileToggleTypes() const { return listOfTileTogglesTypeExist_; }
  const std::vector<platform::WeakRef<platform::GameObject>>& TileToggles() const { return listOfTileToggles_; }
  ConsumableHelper& Helper() { return consumableHelper_; }

  static ShopType LastOpenedShopTab();
  static void SetLastOpenedShopTab(ShopType type);

  void OnOpened() override;
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  bool rebuildDue_ = false;
  // Rebuilt on the next frame: a purchase's grant changes the balance while the purchase is
  // still being announced, and the bought row must hear it (its coins fly) before it goes.
  void OnConsumableChanged(const EvConsumableChanged&) { rebuildDue_ = true; }
  void OnIapOneLifeUpMaxPurchase(const EvIapOneLifeUpMaxPurchase&) { OpenTab(ShopType::LivesShop); }
  // The tab left its store rows out for a store not ready: it is built again now.
  void OnIapInitialized(const EvIapInitialized&) {
    if (waitingForStore_) OpenTab(CurrentShop);
  }
  // The package rows' flags: nothing to buy, or still loading while the store is not ready.
  void ShowPackageFlags(bool storeNotReady);
  void OpenNewTileSet(EvTileSetChanged& e);
  void UpdateToggleCheckBox(EvTileUpdateTileToggles& e);
  void BuildTileSetTab(std::optional<ConsumableType> chosen);
  void ClearTileToggles();
  void ShowTileStrip(bool on);
  // Index of the type among the toggles × 1.25 ÷ their number; nothing when it has none.
  void FocusTileStripOn(ConsumableType type);
  // Sets the strip's position at the end of the frame; the last one started wins.
  void FocusTileStrip(float position);

  const ShopContentDescriptions* Content() const;
  void ClearRows();
  platform::GameObject* AddRow(const platform::TemplateRef& tpl, bool sells);
  void CreateElementsForShop(ShopType shopType, const platform::TemplateRef& tpl);
  void UpdateBundlePackages();
  void KeepFirstRowsTutorialAnchor();
  void UpdatePackagesList();
  void FetchPackages();

  Executor executor_{"InAppShopWindow"};
  ConsumableHelper consumableHelper_{true, false};
  std::vector<platform::WeakRef<platform::GameObject>> shopElements_;
  int32_t purchaseRows_ = 0;
  bool switchingToggle_ = false;
  // The current tab's store rows wait for the store's initialisation.
  bool waitingForStore_ = false;
  std::vector<ConsumableType> listOfTileTogglesTypeExist_;
  std::vector<platform::WeakRef<platform::GameObject>> listOfTileToggles_;
};

// The open-shop buttons: on the coins and lives bars, the menu and the not-enough windows.
class ShopActions : public platform::Component {
 public:
  ShopType shopType = ShopType::InAppShop;

  void OpenShop(ShopType id);
  // The button's action: opens `shopType`.
  void OpenConfiguredShop() { OpenShop(shopType); }

  void Serialize(platform::Archive& a) override { a.Field("shopType", shopType); }
};

void RegisterShop();

}  // namespace tc
