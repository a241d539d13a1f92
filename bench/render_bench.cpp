// A software-rendered 540 × 960 frame of the game: 144 tiles with glyphs on five layers, a HUD
// of 20 widgets and a pause window over a fader (target: under 8 ms a frame), and the draw-list
// build on its own (target: under 0.2 ms). `render_bench --png FILE` writes the frame.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/present/Canvas.h"
#include "platform/present/Presenter.h"
#include "platform/present/Renderers.h"
#include "platform/present/SdlRenderer.h"
#include "platform/present/Widgets.h"

namespace {

using namespace tc::platform;

// Builds a fixed game screen out of engine objects and times how long it takes to draw it, or only
// to list what must be drawn. Small helpers create the objects and attach their components, and
// Field, Hud and PauseWindow use them to fill the scene. Frame owns the engine, the presenter and
// the offscreen renderer and puts the scene together in its constructor, so each benchmark does
// this setup outside its timed loop. main either saves one picture or runs the benchmarks.
constexpr Color kInk{0.13f, 0.16f, 0.20f, 1.f};

// Anchors are fractions of the parent's rectangle, and size is added to the span between them, so
// a stretched child takes a negative size as its margin. Header spans the 440-wide Window with -40
// and comes out 400 wide.
GameObject* Ui(const std::string& name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
               Vector2 position, Vector2 size) {
  GameObject* o = GameObject::Create(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return o;
}

Image* AddImage(GameObject* o, const std::string& sprite, Color color) {
  auto* image = o->AddComponent<Image>();
  image->SetSprite(sprite);
  image->color = color;
  return image;
}

Text* AddText(GameObject* o, const std::string& text, float size, Color color, TextAnchor align,
              FontFace font = FontFace::SansBold) {
  auto* t = o->AddComponent<Text>();
  t->SetText(text);
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  t->font = font;
  return t;
}

void SpriteChild(GameObject* tile, const std::string& name, const std::string& sprite,
                 Vector3 offset, Vector2 size, Color color, int order) {
  GameObject* o = GameObject::Create(name, &tile->GetTransform());
  o->GetTransform().SetLocalPosition(offset);
  auto* r = o->AddComponent<SpriteRenderer>();
  r->SetSprite(sprite);
  r->size = size;
  r->color = color;
  r->SetSortingLayerName("Tiles");
  r->SetSortingOrder(order);
}

// One tile as the field draws it at a cell (x column, y row, z layer; a tile covers 2 × 2
// cells): shadow, the jade back showing as its edge, the ivory face and the symbol.
void Tile(int x, int y, int z, char32_t symbol) {
  GameObject* tile = GameObject::Create("Tile");
  const auto cx = static_cast<float>(x), cy = static_cast<float>(y), cz = static_cast<float>(z);
  // A cell is half a tile: 0.57 and 0.87 are half of the 1.14 × 1.74 collider below, so tiles two
  // cells apart just touch. Each layer shifts left by 0.18 and up by 0.2. The first tile of the
  // top layer, at x 6, y 7, z 4, lands at (-1.30, 0.91, -3.3).
  tile->GetTransform().SetLocalPosition({0.57f * cx - 0.18f * cz - 4.0f,
                                         -0.87f * cy + 0.2f * cz + 6.2f,
                                         -0.1f * cx - 0.1f * cy - 0.5f * cz});
  tile->AddComponent<SortingGroup>()->SetSortingLayerName("Tiles");
  tile->AddComponent<BoxCollider2D>()->size = {1.14f, 1.74f};
  // Lower layers sit in the shade of the ones above.
  const float shade = 0.78f + 0.055f * cz;
  // Runs from 0.78 on layer 0 to 1.0 on layer 4; a sixth layer would go above 1.
  const Color shaded{shade, shade, shade, 1.f};
  std::string glyph;
  AppendUtf8(glyph, symbol);
  SpriteChild(tile, "Shadow", "tile/shadow", {0.16f, -0.2f, 0.f}, {1.34f, 1.94f},
              {0.f, 0.f, 0.f, 0.55f}, 0);
  SpriteChild(tile, "Nape", "tile/nape", {0.09f, -0.12f, 0.f}, {1.14f, 1.74f}, shaded, 1);
  SpriteChild(tile, "Face", "tile/face", {0.f, 0.f, 0.f}, {1.1f, 1.7f}, shaded, 2);
  const bool red = symbol == 0x1F004;
  // In Unicode's Mahjong Tiles block these are the green dragon and the nine bamboo tiles; 0x1F004
  // is the red dragon.
  const bool green = symbol == 0x1F005 || (symbol >= 0x1F010 && symbol <= 0x1F018);
  const Color ink = red     ? Color{0.72f, 0.12f, 0.10f, 1.f}
                    : green ? Color{0.05f, 0.45f, 0.25f, 1.f}
                            : kInk;
  SpriteChild(tile, "Symbol", glyph, {0.f, 0.f, 0.f}, {1.0f, 1.58f}, ink, 3);
}

void Field() {
  // Five layers, 144 tiles: 8 × 8, 7 × 6, 6 × 4, 4 × 3 and 2 × 1, each centred on the one below.
  const int sizes[5][2] = {{8, 8}, {7, 6}, {6, 4}, {4, 3}, {2, 1}};
  // Counts on across layers. Stepping the symbol by 7 modulo 34 visits all 34 symbols before one
  // repeats within a layer, since 7 and 34 share no factor. Tile 64, the first of layer 1, gets
  // (448 + 3) % 34 = 9, so 0x1F009.
  int n = 0;
  for (int z = 0; z < 5; ++z) {
    const int w = sizes[z][0], h = sizes[z][1];
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Width w gives columns 8 - w to 6 + w in steps of two: 0 to 14 for w = 8, 1 to 13 for w =
        // 7. The middle stays put, and a change between even and odd width sets a layer half a
        // tile off the one below.
        Tile(x * 2 + 8 - w, y * 2 + 8 - h, z,
             0x1F000 + static_cast<char32_t>((n * 7 + z * 3) % 34));
        ++n;
      }
    }
  }
}

void Hud(Transform* canvas) {
  const Color gold{1.f, 0.80f, 0.25f, 1.f};
  const Color cream{1.f, 0.97f, 0.90f, 1.f};
  GameObject* top = Ui("Top", canvas, {0.f, 1.f}, {1.f, 1.f}, {0.f, -62.f}, {-24.f, 100.f});
  AddImage(top, "panel", {0.16f, 0.22f, 0.36f, 0.92f});
  top->AddComponent<Shadow>()->effectDistance = {0.f, -4.f};
  GameObject* pause =
      Ui("Pause", &top->GetTransform(), {0.f, 0.5f}, {0.f, 0.5f}, {50.f, 0.f}, {68.f, 68.f});
  AddImage(pause, "button", {0.95f, 0.55f, 0.20f, 1.f});
  pause->AddComponent<Button>();
  GameObject* pauseIcon =
      Ui("Icon", &pause->GetTransform(), {0.f, 0.f}, {1.f, 1.f}, {0.f, 2.f}, {0.f, 0.f});
  AddText(pauseIcon, "II", 30, cream, TextAnchor::MiddleCenter);
  GameObject* score = Ui("ScoreLabel", &top->GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f},
                         {-75.f, 22.f}, {170.f, 30.f});
  AddText(score, "SCORE", 18, {0.75f, 0.82f, 0.95f, 1.f}, TextAnchor::MiddleCenter, FontFace::Sans);
  GameObject* value =
      Ui("Score", &top->GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {-75.f, -12.f}, {170.f, 44.f});
  AddText(value, "12,480", 36, cream, TextAnchor::MiddleCenter);
  for (int i = 0; i < 3; ++i) {
    GameObject* star = Ui("Star", &top->GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f},
                          {30.f + 32.f * static_cast<float>(i), 0.f}, {28.f, 28.f});
    AddImage(star, "star", i < 2 ? gold : Color{0.35f, 0.40f, 0.52f, 1.f});
  }
  GameObject* timer =
      Ui("Timer", &top->GetTransform(), {1.f, 0.5f}, {1.f, 0.5f}, {-78.f, 0.f}, {116.f, 52.f});
  AddImage(timer, "pill", {0.08f, 0.12f, 0.22f, 1.f});
  GameObject* time =
      Ui("Time", &timer->GetTransform(), {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  AddText(time, "02:35", 30, cream, TextAnchor::MiddleCenter);

  GameObject* bottom = Ui("Bottom", canvas, {0.f, 0.f}, {1.f, 0.f}, {0.f, 70.f}, {-24.f, 116.f});
  AddImage(bottom, "panel", {0.16f, 0.22f, 0.36f, 0.92f});
  const char* icons[4] = {"\U0001F4A1", "\U0001F500", "\u26A1", "\U0001F528"};
  const Color colors[4] = {{0.30f, 0.70f, 0.95f, 1.f},
                           {0.55f, 0.45f, 0.95f, 1.f},
                           {0.98f, 0.75f, 0.20f, 1.f},
                           {0.90f, 0.35f, 0.35f, 1.f}};
  for (int i = 0; i < 4; ++i) {
    // The anchors 0.125, 0.375, 0.625 and 0.875 are the centres of four equal columns, so the
    // buttons spread with the width of the bar.
    GameObject* b =
        Ui("PowerUp", &bottom->GetTransform(), {0.125f + 0.25f * static_cast<float>(i), 0.5f},
           {0.125f + 0.25f * static_cast<float>(i), 0.5f}, {0.f, 0.f}, {92.f, 92.f});
    AddImage(b, "button", colors[i]);
    b->AddComponent<Button>();
    GameObject* icon =
        Ui("Icon", &b->GetTransform(), {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {-30.f, -30.f});
    AddImage(icon, icons[i], cream)->preserveAspect = true;
    GameObject* badge =
        Ui("Badge", &b->GetTransform(), {1.f, 1.f}, {1.f, 1.f}, {-8.f, -8.f}, {36.f, 36.f});
    AddImage(badge, "circle", {0.85f, 0.15f, 0.20f, 1.f});
    GameObject* count =
        Ui("Count", &badge->GetTransform(), {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
    AddText(count, std::to_string(i + 1), 20, cream, TextAnchor::MiddleCenter);
  }
}

void PauseWindow(Transform* canvas) {
  // Made before the window so that it comes first among the canvas's children and is painted
  // beneath it. Its alpha of 0.55 leaves the field showing through, so the whole screen has to be
  // blended.
  GameObject* fader = Ui("Fader", canvas, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  AddImage(fader, "white", {0.02f, 0.04f, 0.08f, 0.55f});
  GameObject* window =
      Ui("Window", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 10.f}, {440.f, 420.f});
  window->AddComponent<Shadow>()->effectDistance = {0.f, -8.f};
  AddImage(window, "panel", {1.f, 0.97f, 0.92f, 1.f});
  GameObject* header =
      Ui("Header", &window->GetTransform(), {0.f, 1.f}, {1.f, 1.f}, {0.f, -44.f}, {-40.f, 72.f});
  AddImage(header, "pill", {0.18f, 0.45f, 0.75f, 1.f});
  GameObject* title =
      Ui("Title", &header->GetTransform(), {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  AddText(title, "Paused", 38, {1.f, 1.f, 1.f, 1.f}, TextAnchor::MiddleCenter);
  GameObject* body =
      Ui("Body", &window->GetTransform(), {0.f, 0.f}, {1.f, 1.f}, {0.f, 20.f}, {-70.f, -200.f});
  AddText(body,
          "The case can wait. Take a breath, detective: your tiles will stay where you left them.",
          24, {0.25f, 0.27f, 0.32f, 1.f}, TextAnchor::MiddleCenter, FontFace::Sans);
  const char* labels[2] = {"Quit", "Resume"};
  const Color colors[2] = {{0.85f, 0.30f, 0.30f, 1.f}, {0.25f, 0.70f, 0.35f, 1.f}};
  for (int i = 0; i < 2; ++i) {
    // Anchors at 0.27 and 0.73 put the 170-wide buttons evenly about the middle of the 440-wide
    // window, with 32.4 units between them.
    GameObject* b =
        Ui(labels[i], &window->GetTransform(), {0.27f + 0.46f * static_cast<float>(i), 0.f},
           {0.27f + 0.46f * static_cast<float>(i), 0.f}, {0.f, 70.f}, {170.f, 72.f});
    AddImage(b, "button", colors[i]);
    b->AddComponent<Button>();
    GameObject* label =
        Ui("Label", &b->GetTransform(), {0.f, 0.f}, {1.f, 1.f}, {0.f, 2.f}, {0.f, 0.f});
    AddText(label, labels[i], 30, {1.f, 1.f, 1.f, 1.f}, TextAnchor::MiddleCenter);
  }
}

// The whole frame, made once per benchmark run.
struct Frame {
  // Declared first so that it exists before the presenter built on it and goes last when the Frame
  // is destroyed.
  Engine engine;
  std::unique_ptr<Presenter> presenter;
  std::unique_ptr<SdlRenderer> renderer;

  Frame() {
    renderer = SdlRenderer::Offscreen(540, 960);
    presenter = std::make_unique<Presenter>(engine, renderer.get());
    GameObject* cam = GameObject::Create("Main Camera");
    auto* camera = cam->AddComponent<Camera>();
    // Half the visible height: 19.2 units over 960 pixels is 50 pixels a unit, and 540 pixels show
    // 10.8 units. The 12 × 20 background covers that with some to spare.
    camera->orthographicSize = 9.6f;
    camera->backgroundColor = {0.09f, 0.32f, 0.30f, 1.f};
    GameObject* bg = GameObject::Create("Background");
    bg->GetTransform().SetLocalPosition({0.f, 0.f, 50.f});
    auto* felt = bg->AddComponent<SpriteRenderer>();
    felt->SetSprite("gradient");
    felt->size = {12.f, 20.f};
    felt->color = {0.16f, 0.48f, 0.42f, 1.f};
    felt->SetSortingLayerName("Background");
    Field();
    GameObject* hud = GameObject::Create("HUD");
    hud->AddComponent<Canvas>()->SetSortingLayerName("HUD");
    hud->AddComponent<RectTransform>();
    hud->AddComponent<GraphicRaycaster>();
    Hud(&hud->GetTransform());
    GameObject* windows = GameObject::Create("Windows");
    windows->AddComponent<Canvas>()->SetSortingLayerName("Windows");
    windows->AddComponent<RectTransform>();
    windows->AddComponent<GraphicRaycaster>();
    PauseWindow(&windows->GetTransform());
    // One step takes the new objects through a frame before the first draw; the timed loops do not
    // call it again.
    engine.Frame(1.f / 60.f);
  }
};

void BM_RenderFrame(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    f.presenter->DrawNow();
  }
  state.counters["items"] = static_cast<double>(f.presenter->LastFrame().items.size());
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

void BM_BuildDrawList(benchmark::State& state) {
  // BuildDrawList is given only a size and a list, so the scene reaches it through the live
  // objects that f holds.
  Frame f;
  DrawList list;
  // A first build outside the loop lets the list grow its storage, so the count that follows
  // covers repeated builds only.
  BuildDrawList(540, 960, list);
  const long before = AllocationCount();
  for (auto _ : state) {
    BuildDrawList(540, 960, list);
    benchmark::DoNotOptimize(list.items.data());
  }
  state.counters["allocs/frame"] = benchmark::Counter(
      static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
  state.counters["items"] = static_cast<double>(list.items.size());
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out in place of BENCHMARK_MAIN because --png has to be handled before the benchmark
// library reads the arguments.
int main(int argc, char** argv) {
  // Stopping one short of the end guarantees a file name after --png; a --png in last place is
  // passed over and the benchmarks run.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0) {
      Frame f;
      f.presenter->DrawNow();
      return f.renderer->SavePng(argv[i + 1]) ? 0 : 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
