/*
 * Drives the tile set tab of a real ShopWindow against a small in-memory world and checks which
 * sets it offers, which one is marked, how a set is bought and how its tiles flip. TileSetWorld
 * answers the shop's queries over the event bus and changes its own tables when a spend, an add or
 * a selection is sent. A test fills those tables, opens the window, acts through toggles, buttons
 * or a broadcast choice, and runs frames where the result comes from a routine or an animation.
 * The world is attached after the bus is cleaned and before a window opens.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ConsumableHelper.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/TileSetShopEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Template.h"
#include "platform/present/Canvas.h"
#include "platform/present/Presenter.h"
#include "platform/present/Skeleton.h"
#include "platform/present/Widgets.h"
#include "ui/Window.h"
#include "ui/windows/ShopWindow.h"
#include "ui/windows/TileSetShop.h"

namespace tc {
namespace {

using platform::GameObject;
constexpr ConsumableType k01 = ConsumableType::TileSet01;
constexpr ConsumableType k02 = ConsumableType::TileSet02;
constexpr ConsumableType k03 = ConsumableType::TileSet03;
constexpr ConsumableType kWinter = ConsumableType::TileSetChristmas;

// The balance side, the saved tile set and the service's tile-set tab, as plain tables. A
// spend that starts changes the balance only when the test lets the service answer.
struct TileSetWorld {
  // Pieces or coins held per type. A type not in the map reads as 0 and gets an entry.
  std::map<ConsumableType, int32_t> counts;
  // Keyed by set name. The last two numbers are the price of the full set and its piece count, 500
  // and 36 for TileSet02.
  std::map<std::string, BundleDesc> fullSets;
  std::vector<ConsumableType> entries = {k01, k02, k03, kWinter};
  ConsumableType current = k01;
  std::vector<EvAddConsumable> adds;
  // Spends refused because the count was zero or less or the balance too small.
  std::vector<EvSpendConsumable> notEnough;
  // Reasons of the spends that were made but not yet reported; Answer empties the list.
  std::vector<std::string> pendingChanges;

  void Attach() {
    EventManager::Subscribe<SyncConsumable>(this, this, [this](SyncConsumable& r) { r.count = counts[r.type]; });
    EventManager::Subscribe<SyncBundleDesc>(this, this, [this](SyncBundleDesc& r) {
      const auto it = fullSets.find(r.bundleName);
      // For an unknown bundle, another shop type or another currency the request is left as it
      // came.
      if (it != fullSets.end() && r.shopType == 0 && r.priceType == ConsumableType::Coins) r.desc = it->second;
    });
    EventManager::Subscribe<SyncShopEntries>(this, this, [this](SyncShopEntries& r) {
      if (r.shopType == ShopType::TileSetShop) r.entries = entries;
    });
    EventManager::Subscribe<SyncCurrentTileSetType>(this, this,
                                                    [this](SyncCurrentTileSetType& r) { r.tileSetType = current; });
    EventManager::Subscribe<EvSetTileSetType>(this, this, [this](const EvSetTileSetType& e) { current = e.tileSetType; });
    EventManager::Subscribe<EvSpendConsumable>(this, this, [this](const EvSpendConsumable& e) {
      // A spend of the exact balance goes through: 362 coins pay a price of 362, 361 do not.
      if (e.count <= 0 || counts[e.type] < e.count) {
        notEnough.push_back(e);
        return;
      }
      // The callback runs before the balance drops and before this spend is reported, so whatever
      // it triggers still sees the old coin count.
      if (e.onSpendConsumable) e.onSpendConsumable();
      counts[e.type] -= e.count;
      pendingChanges.push_back(e.info.Reason());
    });
    EventManager::Subscribe<EvAddConsumable>(this, this, [this](const EvAddConsumable& e) {
      adds.push_back(e);
      counts[e.type] += e.count;
      // Adds are reported at once, unlike spends, which wait for Answer.
      EventManager::Broadcast(EvConsumableChanged{e.info.Reason()});
    });
  }
  // The service reports the balance changes it made.
  void Answer() {
    // The list is taken out before broadcasting, so a handler that spends again appends to the
    // emptied member and does not disturb this loop. The new reason then waits for the next
    // Answer.
    auto changes = std::move(pendingChanges);
    pendingChanges.clear();
    for (const auto& reason : changes) EventManager::Broadcast(EvConsumableChanged{reason});
  }
};

// The window is not opened in SetUp but by Open, so that a test can set the counts and the current
// set first.
class TileSetShopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Earlier subscriptions are dropped first, so that none of them answers beside the handlers
    // attached below.
    EventManager::CleanUp();
    RegisterAppComponents();
    world.fullSets["TileSet02"] = {1, 500, 36};
    world.fullSets["TileSet03"] = {2, 600, 36};
    world.fullSets["TileSetChristmas"] = {44, 800, 24};
    world.Attach();
  }
  void TearDown() override {
    // The last frame runs while the world still answers, since the handlers are removed only after
    // it.
    engine.Frame(kFrame);
    EventManager::CleanUp();
  }

  // Makes the window from its template and runs one frame before looking up the component. Returns
  // null if the template gives no object or the object has no ShopWindow.
  ShopWindow* Open() {
    GameObject* o = platform::Instantiate(platform::TemplateRef("windows/SimpleShopTileSet").Get(), nullptr);
    engine.Frame(kFrame);
    return o ? o->GetComponent<ShopWindow>() : nullptr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kFrame);
  }

  // Finds the first row that is not destroyed and carries an element. Skipping destroyed rows lets
  // this be called straight after a choice, before a frame has run. Null means that no set is on
  // show.
  static TileSetsShopElement* ElementOf(const ShopWindow& shop) {
    for (const auto& r : shop.Rows()) {
      if (r && !r->IsDestroyed()) {
        if (auto* e = r->GetComponent<TileSetsShopElement>()) return e;
      }
    }
    return nullptr;
  }
  static TileToggle* ToggleOf(const ShopWindow& shop, ConsumableType type) {
    for (const auto& t : shop.TileToggles()) {
      auto* toggle = t ? t->GetComponent<TileToggle>() : nullptr;
      if (toggle && toggle->tileType == type) return toggle;
    }
    return nullptr;
  }
  static initTile* MainTile(TileSetsShopElement& e) {
    GameObject* main = e.GetTileMain();
    return main ? main->GetComponent<initTile>() : nullptr;
  }
  // Sends the choice as an event without going through a toggle, which lets a test ask for a set
  // that the strip does not offer.
  static void Choose(ConsumableType type, bool unlocked = false) {
    EvTileSetChanged changed;
    changed.tilesetType = type;
    changed.isUnlocked = unlocked;
    EventManager::SyncBroadcast(changed);
  }
  // A missing object or image gives the clear colour, which matches neither of the colours the
  // tests expect.
  static platform::Color ColourOf(TileToggle& t, const char* path) {
    GameObject* o = platform::ObjectRef(path).Resolve(t);
    auto* image = o ? o->GetComponent<platform::Image>() : nullptr;
    return image ? image->color : platform::Color::Clear();
  }
  // A path that leads nowhere reads as inactive, so only a true result proves that the object is
  // there.
  static bool Active(TileToggle& t, const char* path) {
    GameObject* o = platform::ObjectRef(path).Resolve(t);
    return o && o->ActiveSelf();
  }

  static constexpr float kFrame = 1.f / 60.f;
  platform::Engine engine{TC_DATA_DIR};
  // Lays the canvases out every frame, so that the strip has a size to scroll.
  platform::Presenter presenter{engine, nullptr};
  platform::ScopedMemoryPreferences prefs;
  TileSetWorld world;
  platform::LogCapture log;
};

TEST_F(TileSetShopTest, PiecesPricesAndCompletion) {
  struct Case {
    // The three numbers are the pieces held, the pieces in the set and the price of the full set.
    TileSetStats stats;
    bool complete;
    int32_t price;
    int32_t toBuy;
  };
  // The price covers only the missing pieces and is rounded up to a whole coin: 26 × 500 ÷ 36 =
  // 361.1 gives 362. In the last case 1 × 1 ÷ 36 still costs 1.
  const Case cases[] = {
      {{0, 0, 500}, true, 0, 0},       // a set of no pieces is complete and free
      {{10, 36, 500}, false, 362, 26}, // 26 missing of 36 at 500: rounded up
      {{36, 36, 500}, true, 0, 0},
      {{40, 36, 500}, true, 0, 0},     // more than the set: nothing to buy
      {{35, 36, 1}, false, 1, 1},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.stats.count) + "/" + std::to_string(c.stats.maxCount);
    EXPECT_EQ(c.stats.IsAvailable(), c.complete) << what;
    EXPECT_EQ(c.stats.PriceToComplete(), c.price) << what;
    EXPECT_EQ(c.stats.CountToBuy(), c.toBuy) << what;
  }
}

TEST_F(TileSetShopTest, StripOffersSetsOnShowAndMarksTheSelectedOne) {
  world.current = k03;
  // All 36 pieces are held, so the set is complete as well as selected, but its tiles were never
  // turned.
  world.counts[k03] = 36;
  ShopWindow* shop = Open();
  ASSERT_NE(shop, nullptr);
  // The winter set is offered only once complete, even when it is the one asked for.
  EXPECT_EQ(shop->TileToggleTypes(), (std::vector<ConsumableType>{k01, k02, k03}));
  ASSERT_NE(ElementOf(*shop), nullptr);
  EXPECT_EQ(ElementOf(*shop)->Description().type, k03);
  // The selected set's toggle: checked and in normal colours though never uncovered.
  TileToggle* selected = ToggleOf(*shop, k03);
  TileToggle* other = ToggleOf(*shop, k02);
  ASSERT_TRUE(selected && other);
  EXPECT_TRUE(Active(*selected, "Check"));
  EXPECT_FALSE(Active(*selected, "Indicator"));
  EXPECT_EQ(ColourOf(*selected, "Background/Icon"), platform::Color::White());
  EXPECT_FALSE(Active(*other, "Check"));
  EXPECT_TRUE(Active(*other, "Indicator"));
  // 0x5C is 92, so the icon of a set neither selected nor uncovered is darkened to about 0.36.
  EXPECT_NEAR(ColourOf(*other, "Background/Icon").r, 0x5C / 255.f, 1e-3f);
  // Third of three: 2 × 1.25 ÷ 3.
  EXPECT_NEAR(shop->positionInScroll, 0.8333f, 1e-3f);

  // With 0 of 24 pieces the winter set has nothing to show: the element goes, and the strip keeps
  // its three toggles.
  Choose(kWinter);
  EXPECT_EQ(ElementOf(*shop), nullptr);
  EXPECT_EQ(shop->TileToggleTypes().size(), 3u);

  // Changing the table sends no event, so it is the next choice that makes the tab read the count
  // and offer a fourth toggle.
  world.counts[kWinter] = 24;
  Choose(k02);
  EXPECT_EQ(shop->TileToggleTypes(), (std::vector<ConsumableType>{k01, k02, k03, kWinter}));
}

// positionInScroll is set during the choice itself, while the strip is compared only after a frame
// has run the waiting routines. They must apply in the order they were started, or an earlier
// focus on k03 at 0.8333 would overwrite the 0.4167 of k02.
TEST_F(TileSetShopTest, FocusRoutinesOfOneFrameApplyInOrder) {
  world.current = k03;
  ShopWindow* shop = Open();
  ASSERT_NE(shop, nullptr);
  // A strip wider than its view, so that a position shows.
  GameObject* content = platform::ObjectRef("Panel/Viewport/Content/Strip/Content").Resolve(*shop);
  ASSERT_NE(content, nullptr);
  // The fitter is switched off before the width is set, so that it cannot size the content back.
  content->GetComponent<platform::ContentSizeFitter>()->SetEnabled(false);
  content->GetComponent<platform::RectTransform>()->sizeDelta.x = 2000.f;
  Frames(1);
  auto* strip = platform::ObjectRef("Panel/Viewport/Content/Strip").Get<platform::ScrollRect>(*shop);
  ASSERT_NE(strip, nullptr);
  // The build focuses on the selected set several times; the chosen set's focus comes last.
  Choose(k02);
  EXPECT_NEAR(shop->positionInScroll, 1.25f / 3.f, 1e-3f);
  Frames(1);
  EXPECT_NEAR(strip->HorizontalNormalizedPosition(), 1.25f / 3.f, 1e-3f);
  // A routine of a window that is gone moves nothing.
  Choose(k01);
  // No frame has run since the choice, so its routine is still waiting when the window is
  // destroyed. Nothing is compared afterwards; the frame only has to run through.
  platform::Destroy(&shop->GetGameObject());
  Frames(1);
}

// Elements are compared by address: a rebuild destroys the old one and makes another, while an
// ignored choice leaves the same one in place.
TEST_F(TileSetShopTest, ChoosingTheLastChoiceAgainDoesNothing) {
  world.current = k01;
  ShopWindow* shop = Open();
  ASSERT_NE(shop, nullptr);
  TileSetsShopElement* first = ElementOf(*shop);
  ASSERT_NE(first, nullptr);
  // After the window opens nothing was chosen: choosing the shown set rebuilds.
  ToggleOf(*shop, k01)->OpenTileSet();
  TileSetsShopElement* again = ElementOf(*shop);
  ASSERT_NE(again, nullptr);
  // The old pointer is read before a frame runs; after that the destroyed element may be gone.
  EXPECT_TRUE(first->GetGameObject().IsDestroyed());
  ToggleOf(*shop, k01)->OpenTileSet();
  EXPECT_EQ(ElementOf(*shop), again);
  EXPECT_FALSE(again->GetGameObject().IsDestroyed());

  ToggleOf(*shop, k02)->OpenTileSet();
  ASSERT_NE(ElementOf(*shop), nullptr);
  EXPECT_EQ(ElementOf(*shop)->Description().type, k02);
  Frames(1);
  GameObject* icon = platform::ObjectRef("Background/Icon").Resolve(*ToggleOf(*shop, k02));
  GameObject* otherIcon = platform::ObjectRef("Background/Icon").Resolve(*ToggleOf(*shop, k01));
  ASSERT_TRUE(icon && otherIcon);
  // The chosen toggle is enlarged whether or not its set is complete; no piece of k02 is held
  // here.
  EXPECT_GT(icon->GetTransform().LocalScale().x, 1.1f);
  EXPECT_FLOAT_EQ(otherIcon->GetTransform().LocalScale().x, 1.f);
}

TEST_F(TileSetShopTest, SelectingANewSetFlipsItsTilesOneAfterAnotherOnce) {
  // A complete set that was never uncovered starts face down, and its main tile shakes until the
  // set is selected.
  world.counts[k02] = 36;
  ShopWindow* shop = Open();
  ASSERT_NE(shop, nullptr);
  Choose(k02);
  Frames(1);
  TileSetsShopElement* element = ElementOf(*shop);
  ASSERT_NE(element, nullptr);
  initTile* main = MainTile(*element);
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(element->DescriptionTiles().size(), 8u);
  EXPECT_FALSE(main->FaceShown());
  EXPECT_TRUE(main->Shaking());

  element->OnSelectButtonClick();
  EXPECT_EQ(world.current, k02);
  EXPECT_TRUE(ToggleOf(*shop, k02) && Active(*ToggleOf(*shop, k02), "Check"));
  ASSERT_NE(main->UncoverAnimation(), nullptr);
  // While it turns, the flip is drawn on a layer of its own; it drops to the shop's layer once
  // turned, as checked further down.
  EXPECT_EQ(main->UncoverAnimation()->GetComponent<platform::Canvas>()->SortingLayerName(), "ElementsOverUI");
  EXPECT_FALSE(main->Shaking());
  // The click alone does not save the set as uncovered; the key appears during the frames that
  // follow.
  EXPECT_FALSE(prefs->HasKey("TileSet02IsFaded"));

  const auto uncovered = [&] {
    // Counts the small tiles whose flip was played; the main tile is checked apart from them.
    size_t n = 0;
    for (const auto& t : element->DescriptionTiles()) {
      if (t && t->GetComponent<initTile>()->UncoverAnimWasPlayed()) ++n;
    }
    return n;
  };
  // The main tile ends, then each small tile starts when the one before has ended.
  Frames(20);
  // The default of 1 differs from the saved 0, so a missing key fails here.
  EXPECT_EQ(prefs->GetInt("TileSet02IsFaded", 1), 0);
  EXPECT_EQ(uncovered(), 1u);
  Frames(20);
  EXPECT_EQ(uncovered(), 2u);
  // Twenty frames are a third of a second. With one more small tile every 20 frames the eighth is
  // reached by frame 160, and the frames up to 180 let its flip end before the layers are
  // compared.
  Frames(20 * 7);
  EXPECT_EQ(uncovered(), 8u);
  // Turned, the tiles sit just above the shop, under any window opened over it later.
  const platform::Canvas* shopCanvas = shop->GetGameObject().GetComponent<platform::Canvas>();
  ASSERT_NE(shopCanvas, nullptr);
  for (const initTile* t : {main, element->DescriptionTiles().back()->GetComponent<initTile>()}) {
    const auto* canvas = t->UncoverAnimation()->GetComponent<platform::Canvas>();
    EXPECT_EQ(canvas->SortingLayerName(), shopCanvas->SortingLayerName());
    EXPECT_EQ(canvas->SortingOrder(), shopCanvas->SortingOrder() + 1);
  }

  // Never replayed: a second selection leaves the main tile as it is.
  GameObject* firstFlip = &main->UncoverAnimation()->GetGameObject();
  element->OnSelectButtonClick();
  // The same address shows that no new flip object was made.
  EXPECT_EQ(&main->UncoverAnimation()->GetGameObject(), firstFlip);

  // Shown again, an uncovered set shows its faces at once.
  ToggleOf(*shop, k01)->OpenTileSet();
  // The other set was chosen in between, since choosing k02 twice in a row would be ignored.
  ToggleOf(*shop, k02)->OpenTileSet();
  Frames(1);
  TileSetsShopElement* shown = ElementOf(*shop);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(MainTile(*shown)->FaceShown());
  for (const auto& t : shown->DescriptionTiles()) {
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->GetComponent<initTile>()->FaceShown());
    // The faces are up without a flip having been made for them.
    EXPECT_EQ(t->GetComponent<initTile>()->UncoverAnimation(), nullptr);
  }
  EXPECT_FALSE(Active(*ToggleOf(*shop, k02), "Indicator"));
}

TEST_F(TileSetShopTest, CompletingASetSpendsItsPriceAndAddsTheMissingPieces) {
  struct Case {
    int32_t coins;
    bool bought;
  };
  // The price is 362, so 1000 coins are enough and 361 are one short.
  for (const Case c : {Case{1000, true}, Case{361, false}}) {
    // The whole table is replaced, so pieces bought in the first case do not reach the second.
    world.counts = {{ConsumableType::Coins, c.coins}, {k02, 10}};
    world.adds.clear();
    world.notEnough.clear();
    world.current = k01;
    ShopWindow* shop = Open();
    ASSERT_NE(shop, nullptr);
    Choose(k02);
    Frames(1);
    TileSetsShopElement* element = ElementOf(*shop);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Stats().PriceToComplete(), 362);

    element->OnUnlockButtonClick();
    // The tab is rebuilt on that set at once, before the service has answered.
    EXPECT_TRUE(element->GetGameObject().IsDestroyed());
    ASSERT_NE(ElementOf(*shop), nullptr);
    EXPECT_EQ(ElementOf(*shop)->Description().type, k02);
    // Only now is the spend reported. In the refused case the list is empty and nothing is
    // broadcast.
    world.Answer();
    if (c.bought) {
      EXPECT_EQ(world.counts[ConsumableType::Coins], 1000 - 362);
      ASSERT_EQ(world.adds.size(), 1u);
      EXPECT_EQ(world.adds[0].type, k02);
      // Only the missing pieces are added, 36 − 10 = 26, not a whole set.
      EXPECT_EQ(world.adds[0].count, 26);
      EXPECT_EQ(world.adds[0].info.location, PlayerDataUpdateLocation::Shop_Tiles);
      EXPECT_EQ(world.counts[k02], 36);
    } else {
      ASSERT_EQ(world.notEnough.size(), 1u);
      EXPECT_TRUE(world.notEnough[0].showNotEnoughWindow);
      EXPECT_TRUE(world.adds.empty());
      EXPECT_EQ(world.counts[ConsumableType::Coins], 361);
    }
    // The window goes before the next case opens its own, so that two shops do not react to the
    // same events.
    platform::Destroy(&shop->GetGameObject());
    Frames(1);
  }
}

TEST_F(TileSetShopTest, ListsLookUpByThePlaceOfTheSetName) {
  TileSetsListOfObjects lists;
  lists.listOfTileSetsObjects.resize(2);
  lists.listOfTileSetsObjects[0].type = k01;
  lists.listOfTileSetsObjects[1].type = k02;
  // There is one background more than there are objects, so TileSet03, third in place, has a
  // background but no object: each list is held to its own length.
  lists.listOfTileSetsBackgrounds = {"a", "b", "c"};
  struct Case {
    const char* name;
    bool hasSet;
    const char* background;
  };
  const Case cases[] = {
      {"TileSet01", true, "a"}, {"TileSet02", true, "b"}, {"TileSet03", false, "c"},
      {"TileSetEaster", false, "a"},  // past the backgrounds: the first
      {"Coins", false, "a"},          // not a tile set: the first background
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lists.GetTileSetByType(c.name) != nullptr, c.hasSet) << c.name;
    EXPECT_EQ(lists.GetTileSetBackgroundByType(c.name), std::optional<std::string>(c.background)) << c.name;
  }
  // With no backgrounds at all there is no first one to fall back on, so the result is empty.
  lists.listOfTileSetsBackgrounds.clear();
  EXPECT_EQ(lists.GetTileSetBackgroundByType("TileSet01"), std::nullopt);
}

}  // namespace
}  // namespace tc
