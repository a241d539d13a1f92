#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/present/DrawSink.h"
#include "platform/present/Fonts.h"
#include "platform/present/Sorting.h"

namespace tc::platform {

// A rectangle on screen in pixels, origin at the bottom left, y up.
struct ScreenRect {
  float x = 0.f;
  float y = 0.f;
  float w = 0.f;
  float h = 0.f;
  bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  Vector2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The placement of a UI object inside its parent's rectangle, in canvas units (y up):
// anchors as fractions of the parent, the pivot as a fraction of its own rectangle, the
// pivot's offset from the anchors and the size beyond the anchors' span. The object's
// Transform adds an offset (localPosition) and a scale about the pivot on top, which is what
// tweens and animations move.
class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100.f, 100.f};
  Vector2 pivot{0.5f, 0.5f};

  // The edge offsets from the anchors, as the editor shows them for stretched objects.
  Vector2 OffsetMin() const;
  Vector2 OffsetMax() const;
  void SetOffsets(Vector2 offsetMin, Vector2 offsetMax);
  // Fills the parent.
  void Stretch();

  // From the last layout: the rectangle in its own units and on screen. Children's local
  // rectangles are in the same units as their parent's.
  Vector2 Size() const { return {localRect_.w, localRect_.h}; }
  const ScreenRect& LocalRect() const { return localRect_; }
  // The anchored position the last layout placed it at.
  Vector2 LaidOutPosition() const { return laidOut_; }
  bool LaidOut() const { return laidOutOnce_; }
  const ScreenRect& WorldRect() const { return worldRect_; }
  // Screen pixels per canvas unit at this object.
  Vector2 WorldScale() const { return {matrix_.sx, matrix_.sy}; }

  // The object's active flag, for bindings.
  void SetActive(bool active) { GetGameObject().SetActive(active); }

  void Serialize(Archive& a) override;

  // Canvas units to screen pixels: screen = o + s × local.
  struct Matrix {
    float ox = 0.f, oy = 0.f, sx = 1.f, sy = 1.f;
  };

 private:
  friend class CanvasLayout;
  ScreenRect localRect_;
  ScreenRect worldRect_;
  Matrix matrix_;
  Vector2 laidOut_;
  bool laidOutOnce_ = false;
};

// Draws the UI objects below it over the world. Root canvases fill the screen; their units
// are pixels of `referenceResolution`, scaled to the screen's height. Canvases sort by
// (sorting layer, order); a nested canvas draws inside its parent unless it overrides the
// sorting.
class Canvas : public Component, public Sorted {
 public:
  Vector2 referenceResolution{540.f, 960.f};
  bool overrideSorting = false;

  bool IsRootCanvas() const;
  Canvas* RootCanvas();
  // Screen pixels per canvas unit of a root canvas.
  float ScaleFactor() const;
  // A sorting root: a root canvas, or a nested one that overrides the sorting.
  bool SortsOnItsOwn() const { return overrideSorting || IsRootCanvas(); }
  uint64_t Sequence() const { return sequence_; }

  // Enabled canvases on active objects, in the order they were enabled.
  static const std::vector<Canvas*>& Live();

  void Serialize(Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  uint64_t sequence_ = 0;
};

// Fades a UI subtree and switches its input: alpha multiplies the colours below it,
// blocksRaycasts false lets taps pass through, interactable false greys the controls out.
class CanvasGroup : public Component {
 public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void SetAlpha(float a) { alpha = a; }
  void SetInteractable(bool on) { interactable = on; }
  void SetBlocksRaycasts(bool on) { blocksRaycasts = on; }
  void Serialize(Archive& a) override;
};

// Lets a canvas receive taps; switched off, taps go through to what lies below.
class GraphicRaycaster : public Component {
 public:
  void SetRaycasterEnabled(bool on) { SetEnabled(on); }
};

// Clips the graphics below it to its rectangle (scroll views).
class RectMask2D : public Component {};

// Arranges the children of its object (layout groups).
class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  // `own` is the object's rectangle in its own units.
  virtual void ArrangeChildren(GameObject& self, const ScreenRect& own) = 0;
  // The size the children need, in the object's units (for content size fitting).
  virtual Vector2 PreferredSize(GameObject& self) = 0;
};

// Sets its own object's size before it is placed (content size fitting).
class ILayoutSelfController {
 public:
  virtual ~ILayoutSelfController() = default;
  virtual void FitSize(RectTransform& rect) = 0;
};

// Something drawn on a canvas: a colour and whether it takes taps (a raycast target blocks
// everything below it, even when transparent).
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  // Multiplies `color` while drawing: the pressed and disabled looks of controls.
  Color stateTint = Color::White();

  void SetColor(Color c) { color = c; }
  void SetAlpha(float a) { color.a = a; }
  RectTransform* GetRectTransform() const { return GetComponent<RectTransform>(); }

  virtual void Draw(DrawSink& sink, const PixelRect& rect, Color tint, float pixelScale) = 0;

  void Serialize(Archive& a) override;
};

enum class FillMethod : uint8_t { None, Horizontal, Vertical };
std::string_view ToString(FillMethod m);
bool EnumFromName(std::string_view name, FillMethod& m);

// A sprite (or plain colour with "white") over the object's rectangle. A fill shows only the
// first `fillAmount` of it, left to right or bottom to top: progress bars.
class Image : public Graphic {
 public:
  bool preserveAspect = false;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.f;
  // Degrees counter-clockwise about the rectangle's centre (pointers, arrows).
  float rotation = 0.f;

  const std::string& Sprite() const { return sprite_.Name(); }
  void SetSprite(std::string name) { sprite_.Set(std::move(name)); }
  void SetFillAmount(float v) { fillAmount = v; }
  void SetImageEnabled(bool on) { SetEnabled(on); }

  void Draw(DrawSink& sink, const PixelRect& rect, Color tint, float pixelScale) override;
  void Serialize(Archive& a) override;

 private:
  SpriteRef sprite_{"white"};
};

// UTF-8 text in the object's rectangle; `fontSize` is in canvas units. Lines wrap at the
// rectangle's width unless `wrap` is off.
class Text : public Graphic {
 public:
  FontFace font = FontFace::Sans;
  float fontSize = 28.f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1.f;

  Text() { raycastTarget = false; }

  const std::string& GetText() const { return text_.Text(); }
  void SetText(std::string text) { text_.SetText(std::move(text)); }
  // The size the text needs at the current scale, in canvas units.
  Vector2 PreferredSize(float widthLimit);
  // Where its lines are drawn on the screen, as laid out now: the box of its glyphs, which may
  // reach past its rectangle (empty when nothing shows).
  ScreenRect DrawnExtent();

  void Draw(DrawSink& sink, const PixelRect& rect, Color tint, float pixelScale) override;
  void Serialize(Archive& a) override;

 private:
  const TextLayout& LayoutFor(int px, float boxW, float boxH);

  TextBlock text_;
};

// Sets the text of the Text at `path` below `root`; nothing when there is none.
void SetTextAt(Transform& root, std::string_view path, std::string text);

// Draws the graphic of its object a second time, offset and coloured, underneath: a drop
// shadow for texts and panels.
class Shadow : public Component {
 public:
  Color effectColor{0.f, 0.f, 0.f, 0.5f};
  Vector2 effectDistance{1.f, -1.f};  // canvas units, y up
  void Serialize(Archive& a) override;
};

// Canvas rectangles (y up) as pixels of the game area (y down).
PixelRect ScreenToPixels(const ScreenRect& r);

// Lays out the canvases and walks their graphics in drawing order.
class CanvasLayout {
 public:
  // Places every rectangle below the live canvases for the current screen size.
  static void Update();

  // One graphic on its way to the screen.
  struct Visit {
    Graphic* graphic;
    RectTransform* rect;  // may be null: the graphic fills its parent
    ScreenRect screen;
    float alpha;          // of the canvas groups above it
    bool blocksRaycasts;  // no canvas group above it lets taps through
    const ScreenRect* clip;
  };
  // The sorting roots, back to front.
  static std::vector<Canvas*> SortedRoots();
  // The graphics of one sorting root in drawing order (without nested sorting roots).
  template <class F>
  static void VisitGraphics(Canvas& root, F&& fn);

  static void Draw(DrawSink& sink);

 private:
  static void LayoutObject(GameObject& o, const RectTransform::Matrix& m, const ScreenRect& parent,
                           bool isRoot);
  static void Walk(GameObject& o, float alpha, bool blocks, const ScreenRect* clip, bool isRoot,
                   const std::function<void(const Visit&)>& fn);
};

template <class F>
void CanvasLayout::VisitGraphics(Canvas& root, F&& fn) {
  Walk(root.GetGameObject(), 1.f, true, nullptr, true, std::function<void(const Visit&)>(fn));
}

}  // namespace tc::platform
