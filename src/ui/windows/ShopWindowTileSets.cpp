// The tile-set tab of the shop window.
#include <algorithm>

#include "events/EventManager.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/TileSetShopEvents.h"
#include "platform/engine/Engine.h"
#include "platform/present/Widgets.h"
#include "runtime/LogUtils.h"
#include "ui/windows/ShopWindow.h"
#include "ui/windows/TileSetShop.h"

namespace tc {

using platform::GameObject;

// OpenTab calls this for every tab, so the strip starts hidden and only BuildTileSetTab shows it
// again. Both lists are emptied together because they run in parallel: the same index means the
// same toggle.
void ShopWindow::ClearTileToggles() {
  for (auto& toggle : listOfTileToggles_) {
    if (toggle) platform::Destroy(toggle.Get());
  }
  listOfTileToggles_.clear();
  listOfTileTogglesTypeExist_.clear();
  ShowTileStrip(false);
}

void ShopWindow::ShowTileStrip(bool on) {
  if (GameObject* strip = tileTogglesContainer.Resolve(*this)) strip->SetActive(on);
  // The strip's scroll view takes no room in the other tabs.
  if (GameObject* scroll = tileTogglesScroll.Resolve(*this)) scroll->SetActive(on);
}

void ShopWindow::FocusTileStrip(float position) {
  positionInScroll = position;
  // The routine keeps its own copy of this flag. Its first call only sets it and returns true to
  // be called again; the second moves the strip and returns false to end.
  bool waited = false;
  // A routine of this window: it ends with the window, so a destroyed tab moves nothing.
  StartRoutine([this, position, waited]() mutable {
    if (!waited) {
      waited = true;
      return true;
    }
    if (auto* scroll = tileTogglesScroll.Get<platform::ScrollRect>(*this)) {
      scroll->SetHorizontalNormalizedPosition(position);
    }
    return false;
  });
}

void ShopWindow::FocusTileStripOn(ConsumableType type) {
  const auto& types = listOfTileTogglesTypeExist_;
  const auto it = std::find(types.begin(), types.end(), type);
  if (it == types.end()) return;
  const auto index = static_cast<float>(it - types.begin());
  // With five toggles the third gives 2 × 1.25 ÷ 5 = 0.5 and the last 4 × 1.25 ÷ 5 = 1. The size
  // cannot be zero here, since the type was found in the list.
  FocusTileStrip(index * positionInScrollAdditionalValue / static_cast<float>(types.size()));
}

// Makes one toggle for each set on offer but only one kind of large element, for the shown set:
// the chosen one, or the current one when none was chosen. OpenTab must have cleared the old
// toggles and rows first.
void ShopWindow::BuildTileSetTab(std::optional<ConsumableType> chosen) {
  if (GameObject* scroll = scrollRectShop.Resolve(*this)) {
    if (auto* rect = scroll->GetComponent<platform::ScrollRect>()) rect->SetEnabled(false);
  }
  SyncCurrentTileSetType currentRequest;
  const ConsumableType current = EventManager::SyncBroadcast(currentRequest).tileSetType;
  SyncShopEntries entriesRequest;
  entriesRequest.shopType = ShopType::TileSetShop;
  // The answer is written into the request itself, and the loop below reads its entries from
  // there.
  EventManager::SyncBroadcast(entriesRequest);
  ShowTileStrip(true);
  const ConsumableType shown = chosen.value_or(current);

  const ShopContentDescriptions* settings = Content();
  const TileSetsListOfObjects* lists =
      tileSetsListOfObjects.Empty() ? GetComponent<TileSetsListOfObjects>()
                                    : tileSetsListOfObjects.Get<TileSetsListOfObjects>(*this);
  GameObject* strip = tileTogglesContainer.Resolve(*this);
  for (const ConsumableType type : entriesRequest.entries) {
    const TileSetDescription* description = nullptr;
    if (settings) {
      for (const auto& d : settings->tileSets) {
        if (d.type == type) {
          description = &d;
          break;
        }
      }
    }
    // An entry without a description is logged and left out; with no settings at all that happens
    // to every entry.
    if (!description) {
      LogUtils::LogErrorFormat("ShopWindow.OpenTab: no template for the tile-set shop entry {0}", type);
      continue;
    }
    // Such a set stays out of the shop, toggle and element both, until its stats report it as
    // available.
    if (description->showInShopOnlyWhenCollected && !ConsumableDesc::GetTileSetStats(type).IsAvailable()) {
      continue;
    }
    TileToggle* createdToggle = nullptr;
    // A type listed twice still gets a single toggle, which keeps the index used by
    // FocusTileStripOn unambiguous.
    if (std::find(listOfTileTogglesTypeExist_.begin(), listOfTileTogglesTypeExist_.end(), type) ==
            listOfTileTogglesTypeExist_.end() &&
        !tileToggleTemplate.Empty()) {
      GameObject* made = platform::Instantiate(tileToggleTemplate.Get(),
                                               strip ? &strip->GetTransform() : &GetTransform());
      if (made) {
        made->SetName(std::string(ToString(type)));
        if (auto* toggle = made->GetComponent<TileToggle>()) {
          toggle->Init(description->icon, type);
          toggle->CheckBoxManagement(type == current);
          if (type == current) toggle->FadeToggleElementsManagement(false);
          createdToggle = toggle;
        }
        // Type and object are added side by side, even if the object has no TileToggle, to keep
        // the two lists in step.
        listOfTileTogglesTypeExist_.push_back(type);
        listOfTileToggles_.emplace_back(made);
      }
    }
    FocusTileStripOn(current);
    if (type != shown) continue;
    if (createdToggle) {
      createdToggle->IncreaseSize();
      FocusTileStripOn(shown);
    }
    // Added as a row that does not sell, so IsPurchaseAvailable stays false on this tab.
    GameObject* made = AddRow(tileSetElementTemplate, false);
    if (!made) continue;
    if (auto* element = made->GetComponent<TileSetsShopElement>()) {
      const std::string name(ToString(type));
      element->Init(*description, type == current, consumableHelper_,
                    lists ? lists->GetTileSetByType(name) : nullptr,
                    lists ? lists->GetTileSetBackgroundByType(name) : std::nullopt);
      if (GameObject* main = element->GetTileMain()) {
        if (auto* tile = main->GetComponent<initTile>()) tile->ShakeMainTileShop(true);
      }
    }
  }
  // The toggle count grew during the loop, so positions worked out earlier are out of date; this
  // one uses the final count.
  FocusTileStripOn(current);
}

void ShopWindow::OpenNewTileSet(EvTileSetChanged& e) {
  // An event for the set already in use changes nothing unless it reports an unlock, which needs a
  // rebuild.
  if (e.tilesetType == currentOpenTileTab && !e.isUnlocked) return;
  currentOpenTileTab = e.tilesetType;
  OpenTab(ShopType::TileSetShop, e.tilesetType);
  // The build ends with the strip on the current set, so the event's set is focused afterwards and
  // wins. With four toggles, the current one second and this one last, 0.3125 gives way to 0.9375.
  FocusTileStripOn(e.tilesetType);
}

// Moves the check mark on the living toggles without rebuilding the tab, so the large element and
// the strip's position stay as they are.
void ShopWindow::UpdateToggleCheckBox(EvTileUpdateTileToggles& e) {
  for (auto& o : listOfTileToggles_) {
    auto* toggle = o ? o->GetComponent<TileToggle>() : nullptr;
    if (!toggle) continue;
    toggle->CheckBoxManagement(toggle->tileType == e.tilesetType);
    if (toggle->tileType == e.tilesetType) toggle->FadeToggleElementsManagement(false);
  }
}

}  // namespace tc
