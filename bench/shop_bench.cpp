// The shop rebuilds its tab after every balance change: a 20-row bundles tab rebuilt once, and
// four times in one frame (a grant of four items). Target: a rebuild under 2 ms, so four fit
// in a 60 fps frame.

#include <benchmark/benchmark.h>

#include <string>

#include "QuietLog.h"
#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Template.h"
#include "platform/present/Presenter.h"
#include "platform/sdk/Nimbrel.h"
#include "ui/windows/ShopWindow.h"

namespace {

// Times how long the shop window takes to rebuild its rows when a balance change is announced. The
// fixture fills the shared catalogue with bundles and matching tab entries, creates the window
// from its template and runs one frame. Rebuild then broadcasts the change one or four times and
// runs a frame in each pass of the loop.
constexpr int kRows = 20;

// A bundles tab of kRows entries, each a bundle of three power-ups.
struct ShopFixture {
  ShopFixture() : engine(TC_DATA_DIR), presenter(engine, nullptr) {
    tc::RegisterAppComponents();
    auto& data = tc::platform::Nimbrel::Instance().GameDataObject;
    tc::platform::Currency coins;
    coins.id = 2;
    coins.name = "Coins";
    data.Currencies = {coins};
    for (auto [id, name] : {std::pair{3, "Lightning"}, {4, "Shuffle"}, {5, "Hint"}}) {
      tc::platform::Item item;
      item.id = id;
      item.name = name;
      data.Items.push_back(item);
    }
    desc.icon92 = "★";
    tc::platform::Tab tab;
    tab.Name = "BundlesShop";
    for (int i = 0; i < kRows; ++i) {
      tc::platform::Bundle b;
      b.Id = 1000 + i;
      b.Prices = {{2, 100 + i}};
      b.Entities = {{3, "ITEM", 3}, {4, "ITEM", 2}, {5, "ITEM", 1}};
      data.Bundles.push_back(b);
      tc::platform::Entry entry;
      // The entry refers to its bundle by this id, so the two must match.
      entry.Id = b.Id;
      entry.Type = "BUNDLE";
      entry.Label = "PowerPack";
      tab.Entries.push_back(entry);
    }
    data.Shop.Tabs = {tab};
    // Whoever broadcasts this request gets desc filled in by reference. The handler is in place
    // before the window is created, so requests made then are answered too.
    tc::EventManager::Subscribe<tc::SyncConsumableDesc>(this, this, [this](tc::SyncConsumableDesc& r) {
      r.desc = &desc;
    });
    auto* made = tc::platform::Instantiate(tc::platform::TemplateRef("windows/SimpleShopBundles").Get(), nullptr);
    shop = made ? made->GetComponent<tc::ShopWindow>() : nullptr;
    engine.Frame(1.f / 60.f);
  }
  ~ShopFixture() {
    // The event manager and the catalogue outlive the fixture. The handler captures this, and
    // Items and Bundles are appended to, so both are cleared before the next benchmark builds its
    // own.
    tc::EventManager::CleanUp();
    tc::platform::Nimbrel::Instance().Reset();
  }

  QuietLog quiet;
  tc::platform::ScopedMemoryPreferences prefs;
  tc::platform::Engine engine;
  tc::platform::Presenter presenter;
  tc::ConsumableDesc desc;
  tc::ShopWindow* shop = nullptr;
};

void Rebuild(benchmark::State& state, int changesPerFrame) {
  ShopFixture f;
  // An empty or half-filled tab would give a fast but meaningless time.
  if (!f.shop || f.shop->Rows().size() != kRows) {
    state.SkipWithError("the bundles tab did not fill");
    return;
  }
  for (auto _ : state) {
    // The broadcasts all come before the single Frame, so each pass carries the cost of one frame
    // whatever the count.
    for (int i = 0; i < changesPerFrame; ++i) tc::EventManager::Broadcast(tc::EvConsumableChanged{"ItemBought"});
    f.engine.Frame(1.f / 60.f);
  }
  state.SetLabel(std::to_string(kRows) + " rows");
}

void BM_ShopTabRebuiltOnABalanceChange(benchmark::State& state) { Rebuild(state, 1); }
void BM_ShopTabRebuiltFourTimesInAFrame(benchmark::State& state) { Rebuild(state, 4); }

BENCHMARK(BM_ShopTabRebuiltOnABalanceChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShopTabRebuiltFourTimesInAFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
