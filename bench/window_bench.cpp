// The largest window template opened to its first frame: instantiating it, its creation and
// enable steps, the HUD fold, then one frame of layout and animation. Target: under 2 ms, no
// hitch at 60 frames a second.

#include <benchmark/benchmark.h>

#include <functional>

#include "QuietLog.h"
#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/present/Presenter.h"
#include "ui/WindowsManager.h"

namespace {

void BM_OpenLargestWindowToFirstFrame(benchmark::State& state) {
  tc::RegisterAppComponents();
  tc::platform::Engine engine(TC_DATA_DIR);
  tc::platform::Presenter presenter(engine, nullptr);
  auto* manager =
      tc::platform::GameObject::Create("Windows")->AddComponent<tc::WindowsManager>();
  manager->LoadCatalog(tc::WindowsManager::kCatalog);
  // The largest template by its number of objects.
  tc::WindowID largest = tc::WindowID::None;
  size_t most = 0;
  for (const auto& ref : manager->windows) {
    const auto data = ref.Get();
    if (!data) continue;
    size_t count = 0;
    const std::function<void(const tc::platform::ObjectDesc&)> walk =
        [&](const tc::platform::ObjectDesc& d) {
          ++count;
          for (const auto& c : d.children) walk(c);
        };
    walk(data->Roots().front());
    if (count <= most) continue;
    for (const auto& c : data->Roots().front().components) {
      if (const auto it = c.settings.find("id"); it != c.settings.end()) {
        most = count;
        largest = static_cast<tc::WindowID>(it->get<int>());
      }
    }
  }
  state.SetLabel(tc::ToString(largest) + ", " + std::to_string(most) + " objects");
  for (auto _ : state) {
    tc::SyncOpenWindow open;
    open.id = largest;
    tc::EventManager::SyncBroadcast(open);
    engine.Frame(1.f / 60.f);
    benchmark::DoNotOptimize(open.window);
    state.PauseTiming();
    if (open.window) tc::platform::Destroy(&open.window->GetGameObject());
    engine.Frame(0.f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenLargestWindowToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

TC_QUIET_BENCHMARK_MAIN()
