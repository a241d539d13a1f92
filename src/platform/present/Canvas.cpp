/*
 * Lays out canvas trees, gathers their graphics in drawing order and passes them to a draw sink.
 * CanvasLayout::Update goes down from each root canvas and stores a local rectangle, a matrix and
 * a world rectangle in the RectTransforms it reaches; Walk and Draw only read those, so layout has
 * to run first. Layout coordinates have y pointing up, and ScreenToPixels turns them over for the
 * sink. The scale factor links canvas units to screen pixels and also sets the pixel size of text.
 */
#include "platform/present/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/engine/Archive.h"
#include "platform/present/CanvasScaler.h"
#include "platform/present/NameTable.h"
#include "platform/present/Screen.h"

namespace tc::platform {

namespace {

// Looked up by position, so the names must stand in the order of the FillMethod values.
constexpr std::array<std::string_view, 3> kFillNames = {"None", "Horizontal", "Vertical"};

// A negative scale mirrors the rectangle, so the corner is moved to keep width and height
// positive: with ox 100 and sx -1, x 10 and w 20 first give x 90 and w -20, then x 70 and w 20.
ScreenRect Apply(const RectTransform::Matrix& m, const ScreenRect& r) {
  ScreenRect out{m.ox + m.sx * r.x, m.oy + m.sy * r.y, m.sx * r.w, m.sy * r.h};
  if (out.w < 0.f) {
    out.x += out.w;
    out.w = -out.w;
  }
  if (out.h < 0.f) {
    out.y += out.h;
    out.h = -out.h;
  }
  return out;
}

}  // namespace

// Flips y and changes the reference corner from bottom left to top left: on a screen 1000 high, y
// 100 with h 50 becomes 1000 - 100 - 50 = 850.
PixelRect ScreenToPixels(const ScreenRect& r) {
  return {r.x, static_cast<float>(Screen::height) - r.y - r.h, r.w, r.h};
}

// ---- RectTransform ----

Vector2 RectTransform::OffsetMin() const {
  // Offset of the lower left corner from the anchorMin point. With sizeDelta 100, pivot 0.5 and
  // anchoredPosition 20 it is -30, and OffsetMax, measured from anchorMax, is 70.
  return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vector2 RectTransform::OffsetMax() const {
  return {anchoredPosition.x + sizeDelta.x * (1.f - pivot.x),
          anchoredPosition.y + sizeDelta.y * (1.f - pivot.y)};
}

// Inverse of OffsetMin and OffsetMax for the present pivot. sizeDelta must be set first because
// the position is derived from it: offsets 10 and -20 with pivot 0.5 give sizeDelta -30 and
// position -5.
void RectTransform::SetOffsets(Vector2 offsetMin, Vector2 offsetMax) {
  sizeDelta = offsetMax - offsetMin;
  anchoredPosition = {offsetMin.x + sizeDelta.x * pivot.x, offsetMin.y + sizeDelta.y * pivot.y};
}

void RectTransform::Stretch() {
  anchorMin = {0.f, 0.f};
  anchorMax = {1.f, 1.f};
  SetOffsets({0.f, 0.f}, {0.f, 0.f});
}

void RectTransform::Serialize(Archive& a) {
  a.Field("anchorMin", anchorMin)
      .Field("anchorMax", anchorMax)
      .Field("anchoredPosition", anchoredPosition)
      .Field("sizeDelta", sizeDelta)
      .Field("pivot", pivot);
  // Stretched objects are easier to write as edge offsets.
  if (a.IsReading()) {
    // Seeded from the fields read above, pivot included, so that data naming just one offset keeps
    // the other edge where those fields put it.
    Vector2 offsetMin = OffsetMin();
    Vector2 offsetMax = OffsetMax();
    const bool hasMin = a.Raw("offsetMin") != nullptr;
    const bool hasMax = a.Raw("offsetMax") != nullptr;
    a.Field("offsetMin", offsetMin).Field("offsetMax", offsetMax);
    // Offsets win over anchoredPosition and sizeDelta when data gives both forms.
    if (hasMin || hasMax) SetOffsets(offsetMin, offsetMax);
  }
}

// ---- Canvas ----

const std::vector<Canvas*>& Canvas::Live() { return LiveList<Canvas>(); }

void Canvas::OnEnable() {
  sequence_ = NextEnableSequence();
  LiveList<Canvas>().push_back(this);
}

// The live list holds raw pointers, so the entry added by OnEnable has to go here.
void Canvas::OnDisable() { std::erase(LiveList<Canvas>(), this); }

bool Canvas::IsRootCanvas() const {
  // A canvas further up counts even when it is disabled, so a nested canvas does not turn into a
  // root when its outer one is switched off.
  for (const GameObject* o = GetGameObject().Parent(); o; o = o->Parent()) {
    if (o->GetComponent<Canvas>()) return false;
  }
  return true;
}

Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  for (const GameObject* o = GetGameObject().Parent(); o; o = o->Parent()) {
    // No early exit: the last match on the way up is the outermost canvas.
    if (auto* c = o->GetComponent<Canvas>()) root = c;
  }
  return root;
}

float Canvas::ScaleFactor() const {
  // A disabled scaler is treated like a missing one.
  if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->Enabled()) {
    return scaler->ScaleFor(referenceResolution, static_cast<float>(Screen::width),
                            static_cast<float>(Screen::height));
  }
  // Without a scaler the whole reference resolution shows, on tall phones and tablets alike.
  CanvasScaler expand;
  expand.screenMatchMode = ScreenMatchMode::Expand;
  return expand.ScaleFor(referenceResolution, static_cast<float>(Screen::width),
                         static_cast<float>(Screen::height));
}

namespace {
constexpr std::array<std::string_view, 3> kScreenMatchModes{"MatchWidthOrHeight", "Expand", "Shrink"};
}  // namespace

std::string_view ToString(ScreenMatchMode m) { return NameOf(kScreenMatchModes, m); }
bool EnumFromName(std::string_view name, ScreenMatchMode& m) { return FromName(kScreenMatchModes, name, m); }

// A reference side that is zero or negative falls back to 540 or 960, which keeps the divisions
// valid.
float CanvasScaler::ScaleFor(Vector2 reference, float screenWidth, float screenHeight) const {
  const float rw = reference.x > 0.f ? reference.x : 540.f;
  const float rh = reference.y > 0.f ? reference.y : 960.f;
  const float sw = screenWidth / rw;
  const float sh = screenHeight / rh;
  switch (screenMatchMode) {
    // For a 540x960 reference on a 1080x2400 screen the ratios are 2 and 2.5. Expand takes 2,
    // showing 540x1200 units; Shrink takes 2.5, showing 432x960 and cutting the width.
    case ScreenMatchMode::Expand: return std::min(sw, sh);
    case ScreenMatchMode::Shrink: return std::max(sw, sh);
    case ScreenMatchMode::MatchWidthOrHeight:
    default: {
      // The logarithms below need positive ratios; otherwise the height ratio is used, or 1 if
      // that is not positive either.
      if (sw <= 0.f || sh <= 0.f) return sh > 0.f ? sh : 1.f;
      const float t = std::clamp(matchWidthOrHeight, 0.f, 1.f);
      // Blends in log space, so doubling one ratio and halving the other cancel out: ratios 1 and
      // 4 at t 0.5 give 2, not 2.5. At t 0 the width alone decides, at 1 the height.
      return std::exp2(std::log2(sw) * (1.f - t) + std::log2(sh) * t);
    }
  }
}

void CanvasScaler::Serialize(Archive& a) {
  a.Field("screenMatchMode", screenMatchMode).Field("matchWidthOrHeight", matchWidthOrHeight);
}

void Canvas::Serialize(Archive& a) {
  a.Field("referenceResolution", referenceResolution).Field("overrideSorting", overrideSorting);
  SerializePlace(a);
}

void CanvasGroup::Serialize(Archive& a) {
  a.Field("alpha", alpha)
      .Field("interactable", interactable)
      .Field("blocksRaycasts", blocksRaycasts)
      .Field("ignoreParentGroups", ignoreParentGroups);
}

// ---- graphics ----

void Graphic::Serialize(Archive& a) {
  a.Field("color", color).Field("raycastTarget", raycastTarget);
}

std::string_view ToString(FillMethod m) { return NameOf(kFillNames, m); }
bool EnumFromName(std::string_view name, FillMethod& m) { return FromName(kFillNames, name, m); }

void Image::Draw(DrawSink& sink, const PixelRect& rect, Color tint, float) {
  if (sprite_.Empty()) return;
  const float fill = std::clamp(fillAmount, 0.f, 1.f);
  if (fillMethod == FillMethod::None || fill >= 1.f) {
    sink.Sprite(sprite_.Id(), rect, tint, -rotation, false, preserveAspect);
    return;
  }
  if (fill <= 0.f) return;
  // The whole shape, shown through a window over its filled part, so rounded ends keep
  // their shape.
  PixelRect window = rect;
  // Horizontal fill grows from the left edge. Vertical fill grows from the bottom, and as pixel y
  // points down the window's top has to move: y 100, h 80 and fill 0.25 give h 20 at y 160.
  if (fillMethod == FillMethod::Horizontal) {
    window.w = rect.w * fill;
  } else {
    window.h = rect.h * fill;
    window.y = rect.y + rect.h - window.h;
  }
  // The clip index is state of the sink, so it is put back for whatever is drawn next.
  const int16_t saved = sink.clip;
  sink.clip = sink.Clip(window);
  sink.Sprite(sprite_.Id(), rect, tint, 0.f, false, preserveAspect);
  sink.clip = saved;
}

void Image::Serialize(Archive& a) {
  Graphic::Serialize(a);
  a.Field("sprite", sprite_)
      .Field("preserveAspect", preserveAspect)
      .Field("fillMethod", fillMethod)
      .Field("fillAmount", fillAmount)
      .Field("rotation", rotation);
}

// Measuring and drawing both build their style here, so they agree on wrapping and spacing.
const TextLayout& Text::LayoutFor(int px, float boxW, float boxH) {
  TextStyle style;
  style.face = font;
  style.px = px;
  style.anchor = alignment;
  style.wrap = wrap;
  style.lineSpacing = lineSpacing;
  return text_.Layout(style, boxW, boxH);
}

// Measured at the font size itself, without the canvas scale, so the result is in canvas units.
// The size is kept at 1 or more.
Vector2 Text::PreferredSize(float widthLimit) {
  const int px = std::max(1, static_cast<int>(std::lround(fontSize)));
  const TextLayout& l = LayoutFor(px, widthLimit, 0.f);
  return {l.width, l.height};
}

// Runs a full canvas layout first so the world rectangle is current. The result is in screen
// coordinates, y up, and is empty when there is no text, no RectTransform, no glyph or a size that
// rounds to 0.
ScreenRect Text::DrawnExtent() {
  RectTransform* rt = GetRectTransform();
  if (text_.Empty() || !rt) return {};
  CanvasLayout::Update();
  const ScreenRect box = rt->WorldRect();
  // As the canvas draws it.
  const int px = static_cast<int>(std::lround(fontSize * std::fabs(rt->WorldScale().y)));
  if (px < 1) return {};
  const TextLayout& l = LayoutFor(px, std::round(box.w), std::round(box.h));
  if (l.glyphs.empty()) return {};
  // The glyphs lie from the box's top left, y down.
  float x0 = l.glyphs.front().rect.x, y0 = l.glyphs.front().rect.y;
  float x1 = x0, y1 = y0;
  for (const GlyphQuad& g : l.glyphs) {
    x0 = std::min(x0, g.rect.x);
    y0 = std::min(y0, g.rect.y);
    x1 = std::max(x1, g.rect.x + g.rect.w);
    y1 = std::max(y1, g.rect.y + g.rect.h);
  }
  // Glyph y counts down from this edge: for a box at y 100 with h 50, glyphs from 10 to 30 span
  // 120 to 140 on the screen.
  const float top = box.y + box.h;
  return {box.x + x0, top - y1, x1 - x0, y1 - y0};
}

void Text::Draw(DrawSink& sink, const PixelRect& rect, Color tint, float pixelScale) {
  if (text_.Empty()) return;
  // Text is laid out at its final pixel size instead of being scaled afterwards. DrawnExtent uses
  // the same rounding of size and box, and the two must stay alike.
  const int px = static_cast<int>(std::lround(fontSize * pixelScale));
  if (px < 1) return;
  const TextLayout& l = LayoutFor(px, std::round(rect.w), std::round(rect.h));
  sink.Text(l, rect.x, rect.y, tint);
}

void Text::Serialize(Archive& a) {
  Graphic::Serialize(a);
  a.Field("text", text_)
      .Field("font", font)
      .Field("fontSize", fontSize)
      .Field("alignment", alignment)
      .Field("wrap", wrap)
      .Field("lineSpacing", lineSpacing);
}

void Shadow::Serialize(Archive& a) {
  a.Field("effectColor", effectColor).Field("effectDistance", effectDistance);
}

// ---- layout and walking ----

void CanvasLayout::Update() {
  for (Canvas* c : Canvas::Live()) {
    // Nested canvases are skipped because the recursion from their root reaches them.
    if (!c->IsAlive() || !c->IsRootCanvas()) continue;
    const float s = c->ScaleFactor();
    // The screen in canvas units: 1080x2400 at scale 2 is 540x1200. The matrix passed below
    // multiplies by the scale again to return to pixels.
    const ScreenRect local{0.f, 0.f, static_cast<float>(Screen::width) / s,
                           static_cast<float>(Screen::height) / s};
    LayoutObject(c->GetGameObject(), RectTransform::Matrix{0.f, 0.f, s, s}, local, true);
  }
}

// Works from parent to child, since each rectangle depends on the parent's finished one. A root,
// or an object without a RectTransform, hands on the rectangle and matrix it was given.
void CanvasLayout::LayoutObject(GameObject& o, const RectTransform::Matrix& m,
                                const ScreenRect& parent, bool isRoot) {
  RectTransform* rt = nullptr;
  ILayoutController* layout = nullptr;
  for (const auto& c : o.Components()) {
    if (!c->IsAlive()) continue;
    if (!rt) rt = dynamic_cast<RectTransform*>(c.get());
    // Runs before the rectangle is computed, so a size set here counts in this pass. The fitter is
    // called only if the RectTransform comes earlier in the component list.
    if (auto* fit = dynamic_cast<ILayoutSelfController*>(c.get()); fit && c->Enabled() && rt) {
      fit->FitSize(*rt);
    }
    // Only the first enabled layout controller is used.
    if (!layout && c->Enabled()) layout = dynamic_cast<ILayoutController*>(c.get());
  }
  ScreenRect own = parent;
  RectTransform::Matrix mine = m;
  if (!isRoot && rt) {
    // The anchors span a share of the parent and sizeDelta is added to it: anchors 0 to 1 in a
    // parent 540 wide with sizeDelta -40 give 500. With pivot 0.5 and position 0, px is 270 and
    // the left edge 20.
    const float spanW = (rt->anchorMax.x - rt->anchorMin.x) * parent.w;
    const float spanH = (rt->anchorMax.y - rt->anchorMin.y) * parent.h;
    own.w = spanW + rt->sizeDelta.x;
    own.h = spanH + rt->sizeDelta.y;
    const float px =
        parent.x + rt->anchorMin.x * parent.w + spanW * rt->pivot.x + rt->anchoredPosition.x;
    const float py =
        parent.y + rt->anchorMin.y * parent.h + spanH * rt->pivot.y + rt->anchoredPosition.y;
    own.x = px - own.w * rt->pivot.x;
    own.y = py - own.h * rt->pivot.y;
    const Transform& t = o.GetTransform();
    const Vector3 off = t.LocalPosition();
    const Vector3 sc = t.LocalScale();
    // Scales about the pivot, then shifts by the transform's local position. With an identity
    // parent, px 100 and scale 2, ox is -100, so the point 100 maps to 2 * 100 - 100 and stays
    // put.
    mine.sx = m.sx * sc.x;
    mine.sy = m.sy * sc.y;
    mine.ox = m.ox + m.sx * (px + off.x - sc.x * px);
    mine.oy = m.oy + m.sy * (py + off.y - sc.y * py);
  }
  if (rt) {
    rt->laidOut_ = rt->anchoredPosition;
    rt->laidOutOnce_ = true;
    rt->localRect_ = own;
    rt->matrix_ = mine;
    rt->worldRect_ = Apply(mine, own);
  }
  // Has to come before the recursion, so that changes made to the children are used when they are
  // laid out.
  if (layout) layout->ArrangeChildren(o, own);
  for (const auto& child : o.Children()) {
    if (child->IsAlive() && child->ActiveInHierarchy()) LayoutObject(*child, mine, own, false);
  }
}

std::vector<Canvas*> CanvasLayout::SortedRoots() {
  std::vector<Canvas*> roots;
  for (Canvas* c : Canvas::Live()) {
    if (!c->IsAlive() || !c->SortsOnItsOwn()) continue;
    bool hidden = false;
    // A canvas that sorts on its own is not reached through its outer canvas, so a disabled canvas
    // above it has to be looked for here.
    for (const GameObject* o = c->GetGameObject().Parent(); o && !hidden; o = o->Parent()) {
      if (auto* outer = o->GetComponent<Canvas>(); outer && !outer->Enabled()) hidden = true;
    }
    if (!hidden) roots.push_back(c);
  }
  // Later entries are drawn over earlier ones. The enable sequence settles ties in layer and
  // order.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    if (a->SortingLayerID() != b->SortingLayerID())
      return a->SortingLayerID() < b->SortingLayerID();
    if (a->SortingOrder() != b->SortingOrder()) return a->SortingOrder() < b->SortingOrder();
    return a->Sequence() < b->Sequence();
  });
  return roots;
}

// Visits an object's graphics before its children, so children draw on top. alpha, blocks and clip
// are passed by value, so changes reach the subtree but not the siblings.
void CanvasLayout::Walk(GameObject& o, float alpha, bool blocks, const ScreenRect* clip,
                        bool isRoot, const std::function<void(const Visit&)>& fn) {
  if (!o.IsAlive() || !o.ActiveInHierarchy()) return;
  RectTransform* rt = nullptr;
  bool masks = false;
  for (const auto& c : o.Components()) {
    if (!c->IsAlive()) continue;
    if (!isRoot) {
      if (auto* canvas = dynamic_cast<Canvas*>(c.get())) {
        // A canvas sorting on its own has its own entry in SortedRoots and would be drawn twice if
        // followed here; a disabled one hides its whole subtree.
        if (canvas->SortsOnItsOwn() || !canvas->Enabled()) return;
      }
    }
    if (auto* group = dynamic_cast<CanvasGroup*>(c.get()); group && group->Enabled()) {
      // Nested groups multiply, 0.5 inside 0.5 giving 0.25, unless the inner one ignores its
      // parents and starts afresh.
      alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
      blocks = group->ignoreParentGroups ? group->blocksRaycasts : blocks && group->blocksRaycasts;
    }
    if (!rt) rt = dynamic_cast<RectTransform*>(c.get());
    if (dynamic_cast<RectMask2D*>(c.get()) && c->Enabled()) masks = true;
  }
  if (isRoot) {
    // A nested sorting root takes the fading of the groups above it.
    for (const GameObject* p = o.Parent(); p; p = p->Parent()) {
      if (auto* group = p->GetComponent<CanvasGroup>(); group && group->Enabled()) {
        alpha *= group->alpha;
        blocks = blocks && group->blocksRaycasts;
        // The group that ignores its parents still counts itself; those above it do not.
        if (group->ignoreParentGroups) break;
      }
    }
  }
  // Without a RectTransform the object counts as covering the whole screen.
  ScreenRect screen = rt ? rt->worldRect_
                         : ScreenRect{0.f, 0.f, static_cast<float>(Screen::width),
                                      static_cast<float>(Screen::height)};
  // A second pass, so that groups and the RectTransform take effect wherever they stand in the
  // component list.
  for (const auto& c : o.Components()) {
    if (!c->IsAlive() || !c->Enabled()) continue;
    if (auto* g = dynamic_cast<Graphic*>(c.get())) fn({g, rt, screen, alpha, blocks, clip});
  }
  ScreenRect masked;
  if (masks) {
    // Set after the object's own graphics were visited, so a mask clips only its children. Nested
    // masks narrow to their intersection. The rectangle lives on this stack frame, so a visitor
    // that keeps it must copy it.
    masked = clip ? IntersectRects(*clip, screen) : screen;
    clip = &masked;
  }
  for (const auto& child : o.Children()) Walk(*child, alpha, blocks, clip, false, fn);
}

void CanvasLayout::Draw(DrawSink& sink) {
  for (Canvas* root : SortedRoots()) {
    // Graphics under one mask share its clip entry. Compared by value: sibling masks hand
    // out the same address for their (different) rectangles.
    std::optional<ScreenRect> lastClip;
    int16_t lastIndex = -1;
    VisitGraphics(*root, [&](const Visit& v) {
      const int16_t saved = sink.clip;
      if (v.clip) {
        if (lastClip != *v.clip) {
          lastClip = *v.clip;
          lastIndex = sink.Clip(ScreenToPixels(*v.clip));
        }
        sink.clip = lastIndex;
      }
      const PixelRect rect = ScreenToPixels(v.screen);
      const float pixelScale =
          v.rect ? std::fabs(v.rect->WorldScale().y) : root->RootCanvas()->ScaleFactor();
      if (auto* shadow = v.graphic->GetComponent<Shadow>(); shadow && shadow->Enabled()) {
        Color sc = shadow->effectColor;
        // The shadow fades with its graphic: effect alpha 0.5 under group alpha 0.5 and colour
        // alpha 1 gives 0.25.
        sc.a *= v.alpha * v.graphic->color.a;
        PixelRect moved = rect;
        moved.x += shadow->effectDistance.x * pixelScale;
        // effectDistance has y up and pixels have y down, hence the minus: (1, -1) at scale 2
        // moves the shadow 2 right and 2 down. It is drawn first so the graphic covers it.
        moved.y -= shadow->effectDistance.y * pixelScale;
        v.graphic->Draw(sink, moved, sc, pixelScale);
      }
      const Color& c = v.graphic->color;
      const Color& st = v.graphic->stateTint;
      Color tint{c.r * st.r, c.g * st.g, c.b * st.b, c.a * st.a * v.alpha};
      v.graphic->Draw(sink, rect, tint, pixelScale);
      // The next graphic may have no mask and must not inherit this one's clip.
      sink.clip = saved;
    });
  }
}

// Does nothing when the path finds no object or the object has no Text.
void SetTextAt(Transform& root, std::string_view path, std::string text) {
  Transform* t = root.Find(path);
  if (Text* label = t ? t->GetGameObject().GetComponent<Text>() : nullptr) label->SetText(std::move(text));
}

}  // namespace tc::platform
