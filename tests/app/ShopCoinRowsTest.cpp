// Every coin row of the shop promises what buying it grants: the game as shipped, with the
// service, store and ads stand-ins of a headless run, the rows bought with taps on their Buy
// buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/Headless.h"
#include "app/HeadlessBoot.h"
#include "app/RunContext.h"
#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "platform/present/Presenter.h"
#include "platform/present/Renderers.h"
#include "platform/present/Screen.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "services/IAPHandler.h"
#include "ui/Window.h"
#include "ui/windows/ShopElements.h"
#include "ui/windows/ConsumableBarView.h"
#include "ui/windows/HUDAnimationLayer.h"
#include "ui/windows/ShopWindow.h"

namespace tc {
namespace {

// Currency id given to both balance reads around a purchase, so their difference counts this one
// currency and nothing else the purchase may grant.
constexpr int32_t kCoinsId = 2;

// The event bus, SDK, clock and screen are process-wide, so each test starts from reset ones. The
// helpers look rows up in the scene on every call and keep no pointers.
class ShopCoinRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    platform::Nimbrel::Instance().Reset();
    platform::Time::Reset();
    platform::Screen::Reset();
    RegisterAppComponents();
  }
  // Locals of a test body, such as the engine and the run context, are already destroyed when this
  // runs, so no live engine of that kind loses its subscribers here.
  void TearDown() override {
    EventManager::CleanUp();
    platform::Nimbrel::Instance().Reset();
  }
  // Steps are a fixed 1/60 s, so frame limits read as game time: 60 frames are one second, 3600 a
  // minute.
  void Frames(platform::Engine& engine, int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.f / 60.f);
  }
  // Rows inactive in the hierarchy are left out, so a hidden one never counts as offered. The
  // pointers hold only until the list is rebuilt; after running frames, look the row up again by
  // sku.
  static std::vector<InAppShopElement*> Rows() {
    std::vector<InAppShopElement*> rows;
    for (InAppShopElement* row : platform::FindObjectsOfType<InAppShopElement>()) {
      if (row->GetGameObject().ActiveInHierarchy()) rows.push_back(row);
    }
    return rows;
  }
  // A finger drags the list up until the row's Buy button is in view.
  void ScrollTo(platform::Engine& engine, InAppShopElement& row) {
    // Without a Buy child or an enclosing list there is nothing to drag. The call returns quietly
    // and leaves it to the caller's own checks and tap to fail.
    platform::Transform* buy = row.GetTransform().Find("Buy");
    auto* list = row.GetGameObject().GetComponentInParent<platform::ScrollRect>(true);
    if (!buy || !list) return;
    const platform::ScreenRect view = list->GetComponent<platform::RectTransform>()->WorldRect();
    // Only a button outside the viewport is worth scrolling for; any other miss would not be cured
    // by a drag and ends the loop. Twenty drags of 120 units bound the search at 2400 units of
    // finger travel.
    for (int i = 0; i < 20 && platform::FindTapPoint(&buy->GetGameObject()).miss ==
                                  platform::TapMiss::OutsideViewport; ++i) {
      // World y grows upward: with the view's lower edge at 100, a button at 40 lies below, so the
      // finger moves up by +12 a frame and the content follows. Otherwise it moves down by 12.
      const bool below = buy->GetGameObject().GetComponent<platform::RectTransform>()->WorldRect().y < view.y;
      const platform::Vector2 from{view.x + view.w * 0.3f, view.y + view.h * 0.5f};
      const float step = below ? 12.f : -12.f;
      engine.Input().PointerDown(0, from);
      Frames(engine, 1);
      // The drag is spread over ten frames so that the list sees a moving finger and not a jump.
      // The last move and the release share the same point, 120 units from the press.
      for (int k = 1; k <= 10; ++k) {
        engine.Input().PointerMove(0, {from.x, from.y + step * static_cast<float>(k)});
        Frames(engine, 1);
      }
      engine.Input().PointerUp(0, {from.x, from.y + step * 10.f});
      // The list gets a second to come to rest before the button's place is judged again.
      Frames(engine, 60);
    }
  }
  static InAppShopElement* RowOf(const std::string& sku) {
    for (InAppShopElement* row : Rows()) {
      if (row->Package().packageId == sku) return row;
    }
    return nullptr;
  }
  // A row without the label or its text gives an empty string, which can match no granted amount,
  // so the test fails on it.
  static std::string Shown(InAppShopElement& row) {
    platform::Transform* coins = row.GetTransform().Find("Coins");
    auto* text = coins ? coins->GetGameObject().GetComponent<platform::Text>() : nullptr;
    return text ? text->GetText() : "";
  }
};

TEST_F(ShopCoinRowsTest, EachCoinRowShowsWhatBuyingItGrants) {
  // Declared before the engine, so it is destroyed after it: the service behind it outlasts
  // everything that runs frames.
  RunContext context({}, TC_DATA_DIR, std::nullopt);
  ASSERT_TRUE(context.Error().empty()) << context.Error();
  platform::Engine engine(TC_DATA_DIR);
  platform::NullRenderer null;
  platform::Presenter presenter(engine, &null);
  // Made before the scene loads, so that it is already there when the menu opens.
  const MainMenuWatch menu;
  ASSERT_TRUE(platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single));
  for (int i = 0; i < 3600 && !menu.Open(); ++i) Frames(engine, 1);
  ASSERT_TRUE(menu.Open());
  IAPHandler* store = platform::FindObjectOfType<IAPHandler>();
  ASSERT_NE(store, nullptr);
  // Initialization may finish some frames after the call, hence the polling that follows, up to
  // ten seconds.
  if (!store->IsInitialized()) store->Initialize();
  for (int i = 0; i < 600 && !store->IsInitialized(); ++i) Frames(engine, 1);
  ASSERT_TRUE(store->IsInitialized());

  SyncOpenWindow open;
  open.id = WindowID::Shop;
  // The handler puts the window into the event itself. The cast gives null both for no window and
  // for one of another type, so a single assertion covers both.
  auto* shop = dynamic_cast<ShopWindow*>(EventManager::SyncBroadcast(open).window);
  ASSERT_NE(shop, nullptr);
  shop->Init(ShopType::InAppShop);
  for (int i = 0; i < 600 && (!shop->Opened() || Rows().empty()); ++i) Frames(engine, 1);
  ASSERT_FALSE(Rows().empty());

  // The skus are copied out first because they outlive the rows, which purchases replace.
  std::vector<std::string> skus;
  for (InAppShopElement* row : Rows()) skus.push_back(row->Package().packageId);
  std::map<std::string, std::string> shown;
  for (const std::string& sku : skus) {
    SCOPED_TRACE(sku);
    // The tab is made again after every balance change: the row is found anew each time.
    InAppShopElement* row = RowOf(sku);
    ASSERT_NE(row, nullptr);
    ScrollTo(engine, *row);
    // Scrolling ran frames, so the earlier pointer may be stale.
    row = RowOf(sku);
    ASSERT_NE(row, nullptr);
    shown[sku] = Shown(*row);
    // Read from the service's store and not from the screen, so the label is checked against what
    // was really granted.
    const int64_t before = context.Service().Store().Balance(platform::EntityKind::Currency, kCoinsId);
    platform::Transform* buy = row->GetTransform().Find("Buy");
    ASSERT_NE(buy, nullptr);
    const platform::TapPoint tap = platform::TapDriver(engine).Tap(&buy->GetGameObject());
    ASSERT_TRUE(tap) << tap.Reason();
    int64_t after = before;
    // Both conditions must clear: the balance has moved and the store has finished. A purchase
    // that grants nothing runs the full 1200 frames and is then compared as "0".
    for (int f = 0; f < 1200 && (after == before || store->PurchaseInProgress()); ++f) {
      Frames(engine, 1);
      after = context.Service().Store().Balance(platform::EntityKind::Currency, kCoinsId);
    }
    // The comparison is between texts: a grant of 1000 needs the label "1000", and "1,000" would
    // fail.
    EXPECT_EQ(std::to_string(after - before), shown[sku]) << "the row said " << shown[sku];
    Frames(engine, 120);
  }
  // Every shipped pack of coins was among the rows.
  for (const auto& package : platform::Nimbrel::Instance().PackagesObject.Packages) {
    // Keys enter the map only when the loop has reached a row, so a count of 1 means that this
    // pack was on offer.
    if (package.packageId.find("goldpack") == std::string::npos) continue;
    EXPECT_EQ(shown.count(package.packageId), 1u) << package.packageId;
  }
}

// On a story map (whose chapter load unloads every scene but the application's), coins bought
// with taps from the top bar's shop fly from the row to the coins bar and the balance lands.
TEST_F(ShopCoinRowsTest, CoinsBoughtInTheShopOnTheMapFlyToTheCoinsBar) {
  // Asks the running game for its coin count; a listener fills in the event.
  const auto coins = [] {
    SyncConsumable c(ConsumableType::Coins);
    return EventManager::SyncBroadcast(c).count;
  };
  const auto distance = [](const platform::GameObject& a, const platform::GameObject& b) {
    const platform::Vector3 p = a.GetTransform().Position(), q = b.GetTransform().Position();
    return std::hypot(p.x - q.x, p.y - q.y);
  };
  // The map callback moves through these steps, at most one per call. A Buy tap that misses goes
  // straight to Landed, which ends the run at once with the failure already recorded.
  enum class Step { OpenShop, Buy, Flying, Landed } step = Step::OpenShop;
  int32_t before = 0;
  std::string bought;
  std::vector<float> toTheBar;  // the first flying coin's distance to the bar, frame by frame
  int32_t flights = 0;
  HeadlessMapOptions options;
  options.dataDir = TC_DATA_DIR;
  options.caseName = "KZQ";
  // Called over and over while the map runs; returning true ends the run. Store, bar and layers
  // are looked up on each call, so nothing found in one call is relied on in the next.
  options.onMap = [&](long frames) {
    platform::Engine& engine = platform::Engine::Current();
    IAPHandler* store = platform::FindObjectOfType<IAPHandler>();
    if (store && !store->IsInitialized()) store->Initialize();
    const ConsumableBarView* bar = nullptr;
    for (auto* view : platform::FindObjectsOfType<ConsumableBarView>()) {
      if (view->GetGameObject().Name() == "CoinsBar" && view->GetGameObject().ActiveInHierarchy()) bar = view;
    }
    if (step == Step::OpenShop && bar && store && store->IsInitialized()) {
      const platform::Transform* plus = bar->GetTransform().Find("Plus");
      // A tap that does not land leaves the step as it is, and the next call tries again.
      if (plus && platform::TapDriver(engine).Tap(&plus->GetGameObject())) step = Step::Buy;
    } else if (step == Step::Buy && !Rows().empty()) {
      InAppShopElement* row = Rows().front();
      bought = row->Package().packageId;
      ScrollTo(engine, *row);
      row = RowOf(bought);
      platform::Transform* buy = row ? row->GetTransform().Find("Buy") : nullptr;
      // Read before the tap, so that even an immediate grant shows up as a change.
      before = coins();
      const platform::TapPoint tap = platform::TapDriver(engine).Tap(buy ? &buy->GetGameObject() : nullptr);
      EXPECT_TRUE(tap) << tap.Reason();
      step = tap ? Step::Flying : Step::Landed;
    } else if (step == Step::Flying) {
      std::vector<HUDAnimationLayer*> layers = platform::FindObjectsOfType<HUDAnimationLayer>();
      EXPECT_EQ(layers.size(), 1u) << "one layer on the map, or coins fly twice";
      for (HUDAnimationLayer* layer : layers) {
        // Keeps the highest value seen, so the check after the run does not depend on the layer
        // still existing.
        flights = std::max(flights, layer->Flights());
        if (layer->GetTransform().ChildCount() > 0 && bar) {
          const platform::GameObject& coin = layer->GetTransform().GetChild(0).GetGameObject();
          toTheBar.push_back(distance(coin, bar->GetGameObject()));
        }
      }
      // Landed needs all of it: the count changed, the store is idle, at least two distances were
      // sampled and no coin is left in the layer. The count alone could change while coins are
      // still in the air.
      if (coins() != before && !store->PurchaseInProgress() && toTheBar.size() > 1 &&
          layers.front()->GetTransform().ChildCount() == 0) {
        step = Step::Landed;
      }
    }
    return step == Step::Landed || frames > 3000;
  };
  options.resultJson = [] { return std::string("{}"); };
  ::testing::internal::CaptureStdout();
  // Standard output is captured around the run and dropped, which keeps it out of the test log.
  EXPECT_EQ(RunHeadlessMap(options), 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(step, Step::Landed);
  EXPECT_FALSE(bought.empty()) << "the shop showed no coin row";
  EXPECT_GE(flights, 1) << "no coin flew";
  ASSERT_GE(toTheBar.size(), 2u);
  // Measured from the farthest sample, not the first, so a coin may swing away before flying in:
  // 200, 260, 90 passes as 90 < 260. One that stands still ends at its farthest and fails.
  const float farthest = *std::max_element(toTheBar.begin(), toTheBar.end());
  EXPECT_GT(farthest, 0.f) << "the coin never moved";
  EXPECT_LT(toTheBar.back(), farthest) << "the coin ends nearer the coins bar";
}

}  // namespace
}  // namespace tc
