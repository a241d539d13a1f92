// The case map's costs: one camera placement with 300 decorations and the pins following it
// (target under 0.3 ms), a fast jump of ten placements in one handler (under 3 ms), and a
// 540 × 960 map frame with the loupe's lens on (within 1.5 times the frame without it).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "QuietLog.h"
#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/story/BossAndLoupe.h"
#include "gameplay/story/Location.h"
#include "gameplay/story/LocationEffects.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/present/EventSystem.h"
#include "platform/present/Presenter.h"
#include "platform/present/Renderers.h"
#include "platform/present/SdlRenderer.h"

namespace {

using namespace tc;

// The check is made at compile time, so component types without a lerp member can be added too;
// for them the argument is ignored.
template <class T>
T* Add(platform::GameObject& o, float lerp = 0.f) {
  T* c = o.AddComponent<T>();
  if constexpr (requires { c->lerp; }) c->lerp = lerp;
  return c;
}

// The drawing order also chooses the look: 0 gives the gradient of the backdrop, anything else the
// rounded image. It shifts the red a little as well, from 0.3 at order 0 to 0.318 at order 9.
platform::GameObject* Sprite(const std::string& name, float x, float y, float w, float h, int order) {
  platform::GameObject* o = platform::GameObject::Create(name);
  o->GetTransform().SetPosition({x, y, 0.f});
  auto* r = o->AddComponent<platform::SpriteRenderer>();
  r->SetSprite(order == 0 ? "gradient" : "rounded");
  r->size = {w, h};
  r->color = {0.3f + 0.002f * static_cast<float>(order), 0.25f, 0.2f, 1.f};
  r->SetSortingLayerName("Location");
  r->SetSortingOrder(order);
  return o;
}

// A map 100 units wide: a backdrop, 300 decorations with their effects, 20 pins, a scroller
// and a camera with the loupe's lens.
struct MapScene {
  MapScene() : engine(TC_DATA_DIR), presenter(engine, nullptr) {
    platform::GameObject* cam = platform::GameObject::Create("Main Camera");
    cam->GetTransform().SetPosition({0.f, 0.f, -10.f});
    camera = cam->AddComponent<platform::Camera>();
    // Twice this is 10.24, the height of the location's bounds set below.
    camera->orthographicSize = 5.12f;
    glass = cam->AddComponent<LoupeMagifierGlassVolume>();
    // Off from the start. Later code switches the Loupe object and never touches this component
    // directly.
    glass->SetEnabled(false);
    // Larger than the 100 × 10.24 bounds by 2 units at each side and 1 at top and bottom.
    Sprite("Backdrop", 0.f, 0.f, 104.f, 12.24f, 0);
    // Decorations run from x = -48 to 47.68 and cycle through seven heights from -3 to 3. Orders 1
    // to 5 put them above the backdrop and below the pins at 9.
    for (int i = 0; i < 300; ++i) {
      const float x = -48.f + static_cast<float>(i) * 0.32f;
      const float y = static_cast<float>(i % 7) - 3.f;
      platform::GameObject* o = Sprite("Decoration", x, y, 0.8f, 1.2f, 1 + i % 5);
      // Each remainder occurs 50 times, and 3 and 4 share a branch: 100 fading walls and 50 of
      // each other effect.
      switch (i % 6) {
        case 0: Add<ParallaxEffect>(*o, -0.3f)->bounds.size = {1.f, 1.f}; break;
        case 1: Add<RoomElementParallax>(*o, 0.1f); break;
        case 2: {
          auto* room = Add<RoomParallaxEffect>(*o, 0.1f);
          room->width = 4.f;
          break;
        }
        case 3:
        case 4: {
          // The collider goes on first, so it is already there when the wall effect is added; the
          // same holds in the default branch.
          o->AddComponent<platform::BoxCollider2D>()->size = {0.5f, 8.f};
          o->AddComponent<WallFadeEffect>();
          break;
        }
        default: {
          o->AddComponent<platform::BoxCollider2D>()->size = {2.f, 8.f};
          o->AddComponent<WallTransitionEffect>();
          break;
        }
      }
    }
    // Twenty pins from x = -45 to 40.5, each with both a parallax and a zoom component, so a
    // camera move has both to serve.
    for (int i = 0; i < 20; ++i) {
      platform::GameObject* pin = Sprite("Pin", -45.f + static_cast<float>(i) * 4.5f, 1.f, 0.6f, 0.6f, 9);
      pin->AddComponent<PinParallax>();
      pin->AddComponent<IgnoreCameraZoom>();
    }
    platform::GameObject* root = platform::GameObject::Create("Location");
    // Built apart from its object so that the bounds are filled in before the component is
    // attached.
    auto location = std::make_unique<Location>();
    location->defaultBound.center = {0.f, 0.f};
    location->defaultBound.size = {100.f, 10.24f};
    root->AddComponent(std::move(location));
    platform::GameObject::Create("Scroll")->AddComponent<LocationScroller>();
    // Sent once the scroller exists, since a broadcast reaches only handlers already subscribed.
    // The benchmarks move the camera through scroll events, so this has to come before them.
    EventManager::Broadcast(EvToggleLocationScroll{true});
    platform::GameObject* loupeObject = platform::GameObject::Create("Loupe");
    loupeObject->GetTransform().SetPosition({0.5f, -1.f, 0.f});
    // Deactivated before the component is added, so the scene starts without the loupe in use.
    loupeObject->SetActive(false);
    loupeObject->AddComponent<Loupe>();
    loupe = loupeObject;
    // One frame runs the components' first updates here, outside any timing.
    engine.Frame(1.f / 60.f);
  }
  // The presenter is constructed from the engine, so the engine must be declared first; it is then
  // also destroyed last.
  platform::Engine engine;
  platform::Presenter presenter;
  platform::Camera* camera = nullptr;
  LoupeMagifierGlassVolume* glass = nullptr;
  platform::GameObject* loupe = nullptr;
};

void BM_CameraPlacement(benchmark::State& state) {
  QuietLog quiet;
  RegisterAppComponents();
  MapScene scene;
  float s = 0.f;
  for (auto _ : state) {
    // Steps of 0.013 sweep the map from left to right. After 77 steps s is 1.001, which is sent as
    // it is, and the next placement returns to 0, so one in 78 is a jump across the whole map.
    s = s >= 1.f ? 0.f : s + 0.013f;
    EventManager::Broadcast(EvSetLocationScroll{s});
  }
}
BENCHMARK(BM_CameraPlacement)->Unit(benchmark::kMicrosecond);

void BM_FastJumpOfTenPlacements(benchmark::State& state) {
  QuietLog quiet;
  RegisterAppComponents();
  MapScene scene;
  bool right = false;
  for (auto _ : state) {
    // Direction alternates, so each jump starts where the last one ended: 0.1 up to 1.0, then 0.9
    // down to 0. One iteration is all ten placements, and the reported time is for the ten
    // together.
    right = !right;
    for (int i = 0; i < 10; ++i) {
      EventManager::Broadcast(EvSetLocationScroll{right ? 0.1f * static_cast<float>(i + 1) : 1.f - 0.1f * static_cast<float>(i + 1)});
    }
  }
}
BENCHMARK(BM_FastJumpOfTenPlacements)->Unit(benchmark::kMicrosecond);

// Both variants build the same scene and differ only in whether the loupe is active, so their
// times can be compared directly.
void MapFrame(benchmark::State& state, bool lens) {
  QuietLog quiet;
  RegisterAppComponents();
  MapScene scene;
  auto renderer = platform::SdlRenderer::Offscreen(540, 960);
  if (!renderer) {
    // Without a renderer there is nothing to measure, so the benchmark is reported as skipped and
    // the process goes on.
    state.SkipWithError("no software renderer");
    return;
  }
  scene.presenter.SetRenderer(renderer.get());
  // Half way along the map, close to the loupe at x = 0.5.
  EventManager::Broadcast(EvSetLocationScroll{0.5f});
  scene.loupe->SetActive(lens);
  // Lets the scroll and the loupe's new state take effect before timing. The loop then only draws,
  // with no engine update between frames.
  scene.engine.Frame(1.f / 60.f);
  for (auto _ : state) scene.presenter.DrawNow();
  // Read from the last frame drawn, so the two variants can also be compared by their number of
  // image passes.
  state.counters["passes"] = static_cast<double>(scene.presenter.LastFrame().imagePasses.size());
}
void BM_MapFrame(benchmark::State& state) { MapFrame(state, false); }
void BM_MapFrameWithLens(benchmark::State& state) { MapFrame(state, true); }
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFrameWithLens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
