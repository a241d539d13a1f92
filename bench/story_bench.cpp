// The story's costs: one blurred 540 × 960 capture of the world (target under 15 ms), a dialog
// started with three camera markers to capture (under 45 ms) and one line step (under 0.2 ms).

#include <benchmark/benchmark.h>

#include "QuietLog.h"
#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/story/Dialog.h"
#include "gameplay/story/DialogBackground.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"
#include "platform/present/ImageEffects.h"
#include "platform/present/Presenter.h"
#include "platform/present/Renderers.h"

namespace {

using namespace tc;

// A camera over a few hundred sprites, the dialog layer and a controller.
struct StoryScene {
  StoryScene() : engine(TC_DATA_DIR), presenter(engine, nullptr) {
    platform::GameObject* cam = platform::GameObject::Create("Main Camera");
    cam->GetTransform().SetPosition({0.f, 0.f, -10.f});
    camera = cam->AddComponent<platform::Camera>();
    camera->orthographicSize = 5.12f;
    cam->AddComponent<platform::BlurEffect>();
    for (int i = 0; i < 300; ++i) {
      platform::GameObject* o = platform::GameObject::Create("Tile");
      o->GetTransform().SetPosition({static_cast<float>(i % 20) * 0.5f - 5.f, static_cast<float>(i / 20) * 0.6f - 4.f, 0.f});
      o->AddComponent<platform::SpriteRenderer>()->SetSprite("rounded");
    }
    platform::Instantiate(platform::TemplateRef("story/DialogBackground").Get(), nullptr);
    platform::GameObject* story = platform::GameObject::Create("Story");
    auto controller = std::make_unique<DialogController>();
    controller->viewTemplate = platform::TemplateRef("story/DialogView");
    story->AddComponent(std::move(controller));
    engine.Frame(1.f / 60.f);
  }
  platform::Engine engine;
  platform::Presenter presenter;
  platform::Camera* camera = nullptr;
};

DialogDesc Dialog(int markers) {
  DialogDesc d;
  d.id.SetIndex(9);
  d.dontSwitchMusic = true;
  d.blurBack = markers > 0;
  for (int i = 0; i < markers; ++i) d.cameraMarkers.push_back({CameraMarkerID::Marker01, 0.f});
  for (int i = 0; i < 40; ++i) {
    DialogState line;
    line.textId = "story_TUT_1_begin_" + std::to_string(i % 4 + 1);
    line.cameraIndex = markers > 0 ? i % markers : 0;
    d.steps.push_back(line);
  }
  return d;
}

void BM_BlurredCapture(benchmark::State& state) {
  QuietLog quiet;
  RegisterAppComponents();
  StoryScene scene;
  platform::CaptureRequest request;
  request.camera = scene.camera;
  request.width = 540;
  request.height = 960;
  request.blur = true;
  request.spriteName = "bench/capture";
  for (auto _ : state) benchmark::DoNotOptimize(platform::WorldCapture::Capture(request));
}
BENCHMARK(BM_BlurredCapture)->Unit(benchmark::kMillisecond);

// Ends a dialog the way a player does, tapping through every line, and gives it the frames
// its close takes: the controller starts the next dialog only once this one has finished.
// (Destroying the view instead leaves the controller waiting for it for ever.)
void FinishDialog(StoryScene& scene, DialogView* view) {
  platform::WeakRef<DialogView> ref(view);
  for (int i = 0; i < 1000 && ref.Get() && ref.Get()->CurrentState() != DialogView::State::Complete; ++i) {
    ref.Get()->OnDialogTap();
  }
  for (int i = 0; i < 600 && ref.Get(); ++i) scene.engine.Frame(1.f / 60.f);
}

void BM_DialogStartWithThreeMarkers(benchmark::State& state) {
  QuietLog quiet;
  RegisterAppComponents();
  StoryScene scene;
  for (auto _ : state) {
    EventManager::Broadcast(EvShowDialog{Dialog(3), StoryLineState()});
    DialogView* view = CurrentDialogView();
    state.PauseTiming();
    if (!view) {
      state.SkipWithError("the dialog did not open");
      break;
    }
    FinishDialog(scene, view);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DialogStartWithThreeMarkers)->Unit(benchmark::kMillisecond);

// A new dialog's view, given the frames the controller takes to show it; null if it never does.
DialogView* StartDialog(StoryScene& scene) {
  EventManager::Broadcast(EvShowDialog{Dialog(0), StoryLineState()});
  for (int i = 0; i < 5 && !CurrentDialogView(); ++i) scene.engine.Frame(0.f);
  return CurrentDialogView();
}

void BM_LineStep(benchmark::State& state) {
  QuietLog quiet;
  RegisterAppComponents();
  StoryScene scene;
  DialogView* view = StartDialog(scene);
  for (auto _ : state) {
    if (!view || view->CurrentState() == DialogView::State::Complete) {
      state.PauseTiming();
      if (view) FinishDialog(scene, view);
      view = StartDialog(scene);
      if (!view) {
        state.SkipWithError("the dialog did not open");
        break;
      }
      view->OnDialogTap();  // the first line's fade
      state.ResumeTiming();
    }
    view->OnDialogTap();  // Idle: the next line
    state.PauseTiming();
    view->OnDialogTap();  // Appear: its fade
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LineStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
