#pragma once

#include <string>
#include <vector>

#include "platform/engine/BindableEvent.h"
#include "platform/present/ActionEvent.h"
#include "platform/present/Canvas.h"
#include "platform/present/EventSystem.h"
#include "platform/present/ObjectRef.h"

namespace tc::platform {

// A control the player presses: interactable unless switched off or inside a canvas group that
// is not interactable. Its target graphic (its own by default) shows the pressed and disabled
// looks as a tint.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool interactable = true;
  ObjectRef targetGraphic;
  Color normalColor = Color::White();
  Color pressedColor{0.8f, 0.8f, 0.8f, 1.f};
  Color disabledColor{0.72f, 0.72f, 0.72f, 0.6f};

  bool IsInteractable() const;
  void SetInteractable(bool on) { interactable = on; }
  bool Pressed() const { return pressed_; }

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void Serialize(Archive& a) override;

 protected:
  void Update() override { ApplyTint(); }
  void OnDisable() override;
  void ApplyTint();
  Graphic* Target() const;

 private:
  bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  ActionEvent onClick;

  // What a tap does: the click actions, when interactable.
  void Press();
  void OnPointerClick(PointerEventData& data) override;
  void Serialize(Archive& a) override;
};

// A one-line text entry. A press gives it the focus and a press anywhere else takes it away;
// while it has the focus it takes the frame's typed text, Backspace removes the last character
// and Return hands the text to `onSubmit` (the focus stays, for the next entry). The text
// shows through `textComponent` (a Text), `placeholder` (any graphic) shows while it is empty.
// `characterLimit` counts characters, not bytes; 0 is none.
class InputField : public Selectable, public ISelectHandler, public IDeselectHandler {
 public:
  ObjectRef textComponent;
  ObjectRef placeholder;
  int characterLimit = 0;
  BindableEvent<std::string> onSubmit;

  const std::string& GetText() const { return text_; }
  // Cut to the character limit.
  void SetText(std::string text);
  bool IsFocused() const { return focused_; }

  void OnSelect() override;
  void OnDeselect() override;
  void Serialize(Archive& a) override;

 protected:
  void Start() override { SetText(std::move(text_)); }
  void Update() override;
  void OnDisable() override;

 private:
  void SetFocused(bool on);

  std::string text_;
  bool focused_ = false;
};

class Toggle;

// At most one toggle of the group is on (tab strips).
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  void NotifyOn(Toggle& toggle);
  void Serialize(Archive& a) override;
};

// A switch: a tap flips `isOn`; its graphic (a check mark) shows while on.
class Toggle : public Selectable, public IPointerClickHandler {
 public:
  ObjectRef graphic;
  ObjectRef group;
  BindableEvent<bool> onValueChanged;

  bool IsOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void OnPointerClick(PointerEventData& data) override;
  void Serialize(Archive& a) override;

 protected:
  void Start() override { ShowGraphic(); }

 private:
  void ShowGraphic();
  bool isOn_ = false;
};

enum class MovementType : uint8_t { Unrestricted, Elastic, Clamped };
std::string_view ToString(MovementType m);
bool EnumFromName(std::string_view name, MovementType& m);

// A view onto a larger content that the player drags; it keeps moving after a fling and
// springs back when pulled past its edges. Normalised positions run from 0 (left, bottom) to 1
// (right, top). The content is a child of the viewport (the scroll view itself by default).
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  ObjectRef content;
  ObjectRef viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  BindableEvent<Vector2> onValueChanged;

  Vector2 velocity;

  Vector2 NormalizedPosition() const;
  void SetNormalizedPosition(Vector2 v);
  float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
  float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float v);
  void SetVerticalNormalizedPosition(float v);
  void StopMovement() { velocity = {}; }
  bool Dragging() const { return dragging_; }

  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void Serialize(Archive& a) override;

  // One frame of inertia and spring-back, `dt` unscaled seconds (the engine's frame).
  void Step(float dt);

 protected:
  void Update() override;

 private:
  RectTransform* Content() const;
  RectTransform* Viewport() const;
  // How far the content lies past the viewport's edges on each axis, in content units.
  Vector2 Overshoot(Vector2 anchored) const;
  Vector2 ContentMin(Vector2 anchored) const;
  void SetContentPosition(Vector2 anchored);
  Vector2 PixelScale() const;

  bool dragging_ = false;
  Vector2 pointerStart_;
  Vector2 contentStart_;
  Vector2 previousPosition_;
  Vector2 lastNormalized_{-1.f, -1.f};
};

struct RectOffset {
  float left = 0.f, right = 0.f, top = 0.f, bottom = 0.f;
  void Serialize(Archive& a);
};

// Stacks the active children in a row or a column, in their own sizes unless told to fill.
class HorizontalOrVerticalLayoutGroup : public Component, public ILayoutController {
 public:
  RectOffset padding;
  float spacing = 0.f;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool childForceExpandWidth = false;
  bool childForceExpandHeight = false;

  void ArrangeChildren(GameObject& self, const ScreenRect& own) override;
  Vector2 PreferredSize(GameObject& self) override;
  void Serialize(Archive& a) override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  bool vertical_;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

enum class GridConstraint : uint8_t { Flexible, FixedColumnCount, FixedRowCount };
std::string_view ToString(GridConstraint c);
bool EnumFromName(std::string_view name, GridConstraint& c);

// Places the active children in cells of one size, row by row from the top left.
class GridLayoutGroup : public Component, public ILayoutController {
 public:
  RectOffset padding;
  Vector2 cellSize{100.f, 100.f};
  Vector2 spacing;
  GridConstraint constraint = GridConstraint::Flexible;
  int constraintCount = 2;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  void ArrangeChildren(GameObject& self, const ScreenRect& own) override;
  Vector2 PreferredSize(GameObject& self) override;
  void Serialize(Archive& a) override;

 private:
  int Columns(float width, int count) const;
};

// Sizes its object to what its layout group (or its text) needs, on the axes asked for.
class ContentSizeFitter : public Component, public ILayoutSelfController {
 public:
  bool horizontalFit = false;
  bool verticalFit = true;

  void FitSize(RectTransform& rect) override;
  void Serialize(Archive& a) override;
};

}  // namespace tc::platform
