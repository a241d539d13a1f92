/*
 * Builds the draw list of a frame and passes it to the renderer. BuildDrawList fits the game area
 * into the output and publishes its size through Screen, then adds the world in sorted order, the
 * camera's effects, the canvases and last the overlays. The order matters, since later steps read
 * the Screen size and later items lie over earlier ones. Presenter runs this from the engine's
 * Draw hook, or at once through DrawNow.
 */
#include "platform/present/Presenter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/present/Canvas.h"
#include "platform/present/ImageEffects.h"
#include "platform/present/Renderers.h"
#include "platform/present/Screen.h"

namespace tc::platform {

namespace {

// The drawing order of a world renderer: its group's place first, so a group's renderers stay
// together; farther (larger z) first; then the order they were enabled.
struct WorldKey {
  int layer = 0;
  int order = 0;
  // Depth with its sign turned, so that ascending order draws the far first: z = 5 gives -5 and
  // comes before z = 0.
  float negZ = 0.f;
  uint64_t group = 0;
  int innerLayer = 0;
  int innerOrder = 0;
  float innerNegZ = 0.f;
  uint64_t sequence = 0;
  Renderer* renderer = nullptr;

  // The outer fields place the group, or a renderer without one, among the others. `group` then
  // parts groups that share a place, so their members don't mix, and the inner fields order the
  // members within.
  friend bool operator<(const WorldKey& a, const WorldKey& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.negZ != b.negZ) return a.negZ < b.negZ;
    if (a.group != b.group) return a.group < b.group;
    if (a.innerLayer != b.innerLayer) return a.innerLayer < b.innerLayer;
    if (a.innerOrder != b.innerOrder) return a.innerOrder < b.innerOrder;
    if (a.innerNegZ != b.innerNegZ) return a.innerNegZ < b.innerNegZ;
    return a.sequence < b.sequence;
  }
};

// The nearest enabled group wins, starting with the object itself; a disabled one is passed over
// in favour of one farther up.
SortingGroup* GroupOf(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->Parent()) {
    if (auto* g = p->GetComponent<SortingGroup>(); g && g->Enabled()) return g;
  }
  return nullptr;
}

void CollectWorld(const Camera& camera, DrawSink& sink) {
  std::vector<WorldKey> keys;
  keys.reserve(Renderer::Live().size());
  for (Renderer* r : Renderer::Live()) {
    if (!r->IsAlive() || !r->Enabled()) continue;
    WorldKey k;
    k.renderer = r;
    k.innerLayer = r->SortingLayerID();
    k.innerOrder = r->SortingOrder();
    k.innerNegZ = -r->GetTransform().Position().z;
    k.sequence = r->Sequence();
    if (SortingGroup* g = GroupOf(r->GetGameObject())) {
      k.layer = g->SortingLayerID();
      k.order = g->SortingOrder();
      k.negZ = -g->GetTransform().Position().z;
      k.group = g->Sequence();
    } else {
      // Without a group the renderer's own place serves as the outer one too, so it is compared
      // with whole groups on equal terms.
      k.layer = k.innerLayer;
      k.order = k.innerOrder;
      k.negZ = k.innerNegZ;
    }
    keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end());
  const WorldView view{sink, camera.GetTransform().Position(), PixelsPerUnit(camera),
                       static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
  // Collect appends to the sink as it is called, so it has to wait until all keys are sorted.
  for (const WorldKey& k : keys) k.renderer->Collect(view);
}

}  // namespace

// At the 540 × 960 design the aspect is 0.5625. A 1920 × 1080 output is wider, so the height stays
// and the width becomes 607.5, rounded to 608, with x = 656. A 1080 × 2400 output is narrower and
// gets a height of 1920 with y = 240. An output size of 0 counts as 1, which keeps the division
// valid.
PixelRect Letterbox(int outputWidth, int outputHeight) {
  const float ow = static_cast<float>(std::max(1, outputWidth));
  const float oh = static_cast<float>(std::max(1, outputHeight));
  if (Screen::fillOutput) return {0.f, 0.f, ow, oh};
  const float aspect = static_cast<float>(Screen::kDesignWidth) / Screen::kDesignHeight;
  float w = ow;
  float h = oh;
  if (ow / oh > aspect) {
    w = std::round(oh * aspect);
  } else {
    h = std::round(ow / aspect);
  }
  return {std::floor((ow - w) * 0.5f), std::floor((oh - h) * 0.5f), w, h};
}

namespace {
struct Overlay {
  int id;
  std::function<void(DrawSink&)> draw;
};
std::vector<Overlay>& Overlays() {
  static std::vector<Overlay> overlays;
  return overlays;
}
}  // namespace

// Ids start at 1 and are not handed out again after a removal, so an old id can't remove a newer
// overlay.
int AddOverlay(std::function<void(DrawSink&)> draw) {
  static int nextId = 1;
  Overlays().push_back({nextId, std::move(draw)});
  return nextId++;
}

void RemoveOverlay(int id) {
  std::erase_if(Overlays(), [id](const Overlay& o) { return o.id == id; });
}

void BuildDrawList(int outputWidth, int outputHeight, DrawList& out) {
  out.Clear();
  out.outputWidth = outputWidth;
  out.outputHeight = outputHeight;
  out.viewport = Letterbox(outputWidth, outputHeight);
  out.clearColor = Color::Black();
  // Set before anything is collected: the UI scale and the world's projection below depend on the
  // Screen size.
  Screen::width = static_cast<int>(out.viewport.w);
  Screen::height = static_cast<int>(out.viewport.h);
  DrawSink sink(out);
  sink.uiScale = Screen::Scale();
  const Camera* camera = Camera::Main();
  out.backgroundColor = camera ? camera->backgroundColor : Color::Black();
  if (camera) {
    CollectWorld(*camera, sink);
    if (auto* grading = camera->GetComponent<ColorCorrectionCurves>(); grading && grading->Enabled()) {
      out.worldGrading = grading->Table();
    }
  }
  // Marks where the world's items end. It is taken before the canvases add theirs, so the two can
  // be told apart in the one list.
  out.worldItems = out.items.size();
  if (camera) {
    for (ImageEffect* effect : camera->GetGameObject().GetComponents<ImageEffect>()) {
      if (effect->IsActiveAndEnabled()) effect->OnRenderImage(out.imagePasses);
    }
  }
  // Layout goes first, so that the canvases are drawn from this frame's rectangles.
  CanvasLayout::Update();
  CanvasLayout::Draw(sink);
  for (const Overlay& o : Overlays()) o.draw(sink);
}

// Uses the entire output without bars and adds no grading, image effects or overlays, so
// worldItems covers the complete list.
void BuildWorldDrawList(const Camera& camera, int outputWidth, int outputHeight, DrawList& out) {
  out.Clear();
  out.outputWidth = outputWidth;
  out.outputHeight = outputHeight;
  out.viewport = PixelRect{0.f, 0.f, static_cast<float>(outputWidth), static_cast<float>(outputHeight)};
  out.clearColor = camera.backgroundColor;
  out.backgroundColor = camera.backgroundColor;
  DrawSink sink(out);
  sink.uiScale = Screen::Scale();
  CollectWorld(camera, sink);
  out.worldItems = out.items.size();
}

Presenter::Presenter(Engine& engine, IRenderer* renderer)
    : engine_(engine), renderer_(renderer), events_(engine) {
  hook_ = engine_.AddHook(LoopHook::Draw, [this] { DrawNow(); });
}

// The hook's lambda holds `this`, so it must be gone before the presenter is.
Presenter::~Presenter() { engine_.RemoveHook(hook_); }

void Presenter::DrawNow() {
  // These sizes stand when there is no renderer to ask; the list is still built, which keeps
  // layout up to date.
  int w = Screen::outputWidth;
  int h = Screen::outputHeight;
  if (renderer_) renderer_->OutputSize(w, h);
  BuildDrawList(w, h, list_);
  if (renderer_) renderer_->Render(list_);
}

}  // namespace tc::platform
