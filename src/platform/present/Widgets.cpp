/*
 * Turns pointer, keyboard and selection events into widget state and callbacks, moves scrolled
 * content, and computes the rectangles of laid-out children. The press widgets share one base that
 * decides whether input counts and which tint shows; the text field and the toggle funnel their
 * changes through one setter each, which updates the visuals. Scrolling is split in two: drag
 * events place the content directly, while a step per frame measures the drag's speed and later
 * coasts or springs back with it. The layout groups read the sizes of their active children, write
 * positions and sizes back, and report a preferred size that the size fitter copies to its own
 * rectangle.
 */
#include "platform/present/Widgets.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/present/NameTable.h"
#include "platform/present/Sprites.h"

namespace tc::platform {

namespace {

// The tables carry no values of their own: a name belongs to an enum value by its position, so a
// change of order in the enum must be made here too.
constexpr std::array<std::string_view, 3> kMovementNames = {"Unrestricted", "Elastic", "Clamped"};
constexpr std::array<std::string_view, 3> kConstraintNames = {"Flexible", "FixedColumnCount",
                                                              "FixedRowCount"};

// Moves `current` towards `target` like a critically damped spring and updates `velocity` in
// place, so the caller must hand in the same variable on each step. `smoothTime` is roughly how
// long the approach takes; its floor keeps the division below finite.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.f / smoothTime;
  const float x = omega * dt;
  const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // If the step reached or crossed the target from the side it started on, it ends exactly there
  // and at rest. Without this a fast approach would swing past and come back.
  if ((target - current > 0.f) == (out > target)) {
    out = target;
    velocity = 0.f;
  }
  return out;
}

// How far a pull past the edge shows: less and less the further it goes.
float RubberDelta(float overStretch, float viewSize) {
  // Guards the division. The result approaches `viewSize` but never reaches it: a pull of 100 in a
  // view of 100 gives k = 1 - 1/1.55, about 0.355, so 35.5 units show.
  if (viewSize <= 0.f) return 0.f;
  const float k = 1.f - 1.f / (std::fabs(overStretch) * 0.55f / viewSize + 1.f);
  return k * viewSize * (overStretch < 0.f ? -1.f : 1.f);
}

// The children that take part in a layout, in child order. Arranging and measuring both use this
// list, so a hidden child takes neither room nor spacing in either. The pointers are not owned and
// are good for immediate use.
std::vector<RectTransform*> LayoutChildren(GameObject& self) {
  std::vector<RectTransform*> out;
  for (const auto& child : self.Children()) {
    if (!child->IsAlive() || !child->ActiveSelf()) continue;
    if (auto* rt = child->GetComponent<RectTransform>()) out.push_back(rt);
  }
  return out;
}

// Puts a child's rectangle at (x, y) from its parent's top left (y down) with size (w, h),
// anchored to that corner.
void PlaceFromTopLeft(RectTransform& rt, float x, float y, float w, float h) {
  // With both anchors on one point, sizeDelta is the full size rather than a difference to the
  // parent's.
  rt.anchorMin = {0.f, 1.f};
  rt.anchorMax = {0.f, 1.f};
  rt.sizeDelta = {w, h};
  // The anchored position is that of the pivot, with y up. For x 10, y 20, size 100 by 40 and a
  // centred pivot it is (60, -40): the centre lies 20 + 20 below the top edge.
  rt.anchoredPosition = {x + w * rt.pivot.x, -(y + h) + h * rt.pivot.y};
}

}  // namespace

// ---- Selectable ----

bool Selectable::IsInteractable() const {
  // The widget's own flag comes first, then each enabled CanvasGroup from this object up to the
  // root; one that is not interactable blocks everything below it. A group with ignoreParentGroups
  // still has its own flag checked before the walk ends there.
  if (!interactable) return false;
  for (const GameObject* o = &GetGameObject(); o; o = o->Parent()) {
    if (auto* g = o->GetComponent<CanvasGroup>(); g && g->Enabled()) {
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) break;
    }
  }
  return true;
}

// Falls back to a Graphic on the same object when no target is assigned; with neither, tinting
// does nothing.
Graphic* Selectable::Target() const {
  if (auto* g = targetGraphic.Get<Graphic>(*this)) return g;
  return GetComponent<Graphic>();
}

void Selectable::ApplyTint() {
  if (Graphic* g = Target()) {
    // Disabled wins over pressed, so a widget that is blocked during a press shows as disabled.
    g->stateTint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
  }
}

void Selectable::OnPointerDown(PointerEventData&) {
  pressed_ = IsInteractable();
  ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

// Drops a press in progress, so the widget does not come back still looking pressed.
void Selectable::OnDisable() {
  pressed_ = false;
  ApplyTint();
}

void Selectable::Serialize(Archive& a) {
  a.Field("interactable", interactable)
      .Field("targetGraphic", targetGraphic)
      .Field("normalColor", normalColor)
      .Field("pressedColor", pressedColor)
      .Field("disabledColor", disabledColor);
}

// Clicks and calls from code both come through here, so neither can fire a hidden or blocked
// button.
void Button::Press() {
  if (IsActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Serialize(Archive& a) {
  Selectable::Serialize(a);
  a.Field("onClick", onClick);
}

// ---- InputField ----

void InputField::SetText(std::string text) {
  // A limit of zero or less means no limit. The cut is made at the byte length of the UTF-8
  // prefix, not at `characterLimit` bytes, as a character may take several.
  if (characterLimit > 0) text.resize(Utf8Prefix(text, characterLimit).size());
  text_ = std::move(text);
  if (auto* shown = textComponent.Get<Text>(*this)) shown->SetText(text_);
  if (auto* hint = placeholder.Get<Graphic>(*this)) hint->SetEnabled(text_.empty());
}

void InputField::SetFocused(bool on) {
  // The engine hears of text input only when the focus really changes, so the several paths that
  // clear focus may overlap freely.
  if (focused_ == on) return;
  focused_ = on;
  if (Engine* engine = Engine::CurrentOrNull()) engine->Input().SetTextInputWanted(on);
}

void InputField::OnSelect() { SetFocused(IsActiveAndEnabled() && IsInteractable()); }

void InputField::OnDeselect() { SetFocused(false); }

void InputField::OnDisable() {
  Selectable::OnDisable();
  // Gives up the selection as well, or the event system would go on pointing at a disabled field.
  // The last call covers a field that was focused without being the current selection, and does
  // nothing if deselecting already cleared the focus.
  if (EventSystem* events = EventSystem::Current();
      events && events->CurrentSelectedGameObject() == &GetGameObject()) {
    events->SetSelectedGameObject(nullptr);
  }
  SetFocused(false);
}

void InputField::Update() {
  Selectable::Update();
  if (!focused_ || !IsInteractable()) return;
  const InputState& input = Engine::Current().Input();
  // Edits are gathered in a copy and applied once, so backspace and typing in the same frame cause
  // a single SetText, which also enforces the limit.
  std::string edited = text_;
  if (input.GetKeyDown(Input::kBackspace) && !edited.empty()) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to remove a whole character. For "é",
    // bytes C3 A9, it moves from A9 to C3 and cuts both.
    size_t last = edited.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(edited[last]) & 0xC0) == 0x80) --last;
    edited.resize(last);
  }
  // One line: control characters (a pasted line break, a tab) are not part of it.
  for (const char c : input.TypedText()) {
    // The cast matters where char is signed: bytes of 0x80 and up would be negative, fail the
    // comparison and lose every non-ASCII character.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) edited += c;
  }
  if (edited != text_) SetText(std::move(edited));
  // Handled after the edit, so characters typed in the same frame as Return are part of what is
  // submitted.
  if (input.GetKeyDown(Input::kReturn)) {
    // A copy: a handler may change the text (a console empties it).
    const std::string submitted = text_;
    onSubmit.Invoke(submitted);
  }
}

void InputField::Serialize(Archive& a) {
  Selectable::Serialize(a);
  a.Field("text", text_)
      .Field("textComponent", textComponent)
      .Field("placeholder", placeholder)
      .Field("characterLimit", characterLimit)
      .Field("onSubmit", onSubmit);
}

// ---- Toggle ----

void ToggleGroup::NotifyOn(Toggle& on) {
  // The group keeps no list of members; each toggle names its group, so all toggles are searched.
  // Switching one off does not call back into NotifyOn, which keeps this from recursing.
  for (Toggle* t : FindObjectsOfType<Toggle>(true)) {
    if (t != &on && t->IsOn() && t->group.Resolve(*t) == &GetGameObject()) t->SetIsOn(false);
  }
}

void ToggleGroup::Serialize(Archive& a) { a.Field("allowSwitchOff", allowSwitchOff); }

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowGraphic();
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  // The state is set before anyone is told, so a handler that sets the same value again returns at
  // once. With A on and B switched on in one group, A reports false first and B reports true after
  // it.
  SetIsOnWithoutNotify(on);
  if (on) {
    if (auto* g = group.Get<ToggleGroup>(*this)) g->NotifyOn(*this);
  }
  onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  // In a group that must keep one on, a click on the lit toggle is ignored. This binds clicks
  // only; SetIsOn(false) from code still switches it off.
  if (isOn_) {
    if (auto* g = group.Get<ToggleGroup>(*this); g && !g->allowSwitchOff) return;
  }
  SetIsOn(!isOn_);
}

void Toggle::ShowGraphic() {
  if (auto* g = graphic.Get<Graphic>(*this)) g->SetEnabled(isOn_);
}

void Toggle::Serialize(Archive& a) {
  Selectable::Serialize(a);
  a.Field("isOn", isOn_)
      .Field("graphic", graphic)
      .Field("group", group)
      .Field("onValueChanged", onValueChanged);
}

// ---- ScrollRect ----

std::string_view ToString(MovementType m) { return NameOf(kMovementNames, m); }
bool EnumFromName(std::string_view name, MovementType& m) {
  return FromName(kMovementNames, name, m);
}

RectTransform* ScrollRect::Content() const { return content.Get<RectTransform>(*this); }

RectTransform* ScrollRect::Viewport() const {
  if (auto* v = viewport.Get<RectTransform>(*this)) return v;
  return GetComponent<RectTransform>();
}

// The low corner (left, bottom) the content would have at `anchored`. It shifts the last laid-out
// rectangle by the distance from the position used in that layout, so a position can be tried
// without a new layout. Content must exist; callers check that first.
Vector2 ScrollRect::ContentMin(Vector2 anchored) const {
  const RectTransform* c = Content();
  const ScreenRect& r = c->LocalRect();
  const Vector2 moved = anchored - c->LaidOutPosition();
  return {r.x + moved.x, r.y + moved.y};
}

// How far the content at `anchored` is from an allowed position, signed so that subtracting it
// from the position corrects it. With a view from 0 to 100 and content 200 long, a low edge at 10
// gives 10, and one at -120 gives -20 because the high edge is at 80.
Vector2 ScrollRect::Overshoot(Vector2 anchored) const {
  const RectTransform* c = Content();
  const RectTransform* v = Viewport();
  if (!c || !v) return {};
  const Vector2 cmin = ContentMin(anchored);
  const Vector2 size = c->Size();
  const ScreenRect& view = v->LocalRect();
  auto axis = [](float cmin, float csize, float vmin, float vsize, bool alignHigh) {
    const float cmax = cmin + csize;
    const float vmax = vmin + vsize;
    // Content that fits has a single resting place, so any offset from it counts as overshoot.
    if (csize <= vsize) return alignHigh ? cmax - vmax : cmin - vmin;
    if (cmin > vmin) return cmin - vmin;
    if (cmax < vmax) return cmax - vmax;
    return 0.f;
  };
  // A content smaller than the view rests at the top (vertical) and at the left.
  return {axis(cmin.x, size.x, view.x, view.w, false), axis(cmin.y, size.y, view.y, view.h, true)};
}

// 0 puts the left or bottom edges together, 1 the right or top ones. In a view of 100 with content
// of 200, a low edge at -25 gives 0.25. Content that fits gives 0, and a pull past the edge goes
// below 0 or above 1, as nothing is clamped.
Vector2 ScrollRect::NormalizedPosition() const {
  const RectTransform* c = Content();
  const RectTransform* v = Viewport();
  if (!c || !v) return {};
  const Vector2 cmin = ContentMin(c->anchoredPosition);
  const Vector2 size = c->Size();
  const ScreenRect& view = v->LocalRect();
  auto axis = [](float cmin, float csize, float vmin, float vsize) {
    const float range = csize - vsize;
    return range > 0.f ? (vmin - cmin) / range : 0.f;
  };
  return {axis(cmin.x, size.x, view.x, view.w), axis(cmin.y, size.y, view.y, view.h)};
}

void ScrollRect::SetNormalizedPosition(Vector2 n) {
  RectTransform* c = Content();
  const RectTransform* v = Viewport();
  if (!c || !v) return;
  const Vector2 cmin = ContentMin(c->anchoredPosition);
  const Vector2 size = c->Size();
  const ScreenRect& view = v->LocalRect();
  Vector2 p = c->anchoredPosition;
  // The inverse of NormalizedPosition: the wanted low edge minus the present one is the shift. For
  // 0.25 in the example there, the wanted edge is -25; from -100 the content moves by 75. An axis
  // whose content fits stays put.
  if (size.x > view.w) p.x += view.x - n.x * (size.x - view.w) - cmin.x;
  if (size.y > view.h) p.y += view.y - n.y * (size.y - view.h) - cmin.y;
  // Leftover speed would carry the content away from the place just set.
  velocity = {};
  SetContentPosition(p);
}

void ScrollRect::SetHorizontalNormalizedPosition(float x) {
  SetNormalizedPosition({x, NormalizedPosition().y});
}

void ScrollRect::SetVerticalNormalizedPosition(float y) {
  SetNormalizedPosition({NormalizedPosition().x, y});
}

// Dragging, stepping and setting from code all move the content through here, so a locked axis
// holds for each of them and listeners hear of every change in the normalized position.
void ScrollRect::SetContentPosition(Vector2 p) {
  RectTransform* c = Content();
  if (!c) return;
  if (!horizontal) p.x = c->anchoredPosition.x;
  if (!vertical) p.y = c->anchoredPosition.y;
  c->anchoredPosition = p;
  const Vector2 n = NormalizedPosition();
  if (n != lastNormalized_) {
    // Stored before the call, so a handler that sets the same position again does not fire the
    // event endlessly.
    lastNormalized_ = n;
    onValueChanged.Invoke(n);
  }
}

Vector2 ScrollRect::PixelScale() const {
  const RectTransform* v = Viewport();
  const Vector2 s = v ? v->WorldScale() : Vector2{1.f, 1.f};
  // Divides screen pixels into the viewport's units: at scale 1.5, a drag of 30 pixels moves the
  // content by 20. A zero scale counts as 1 to keep that division finite.
  return {std::fabs(s.x) > 0.f ? std::fabs(s.x) : 1.f, std::fabs(s.y) > 0.f ? std::fabs(s.y) : 1.f};
}

// A press stops coasting content at once, even if it never becomes a drag.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (!IsActiveAndEnabled() || !Content()) return;
  // Overshoot works from laid-out rectangles, so they are brought up to date before the drag
  // relies on them.
  CanvasLayout::Update();
  dragging_ = true;
  velocity = {};
  // From where the finger went down, so the content stays under it.
  pointerStart_ = data.pressPosition;
  contentStart_ = Content()->anchoredPosition;
  // Keeps the first speed measurement in Step from counting movement made before the drag.
  previousPosition_ = contentStart_;
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!dragging_ || !Content()) return;
  const Vector2 scale = PixelScale();
  const Vector2 moved = data.position - pointerStart_;
  // Computed from the start of the drag rather than from the last event, so the rubber effect is
  // applied to the whole pull and does not compound from event to event.
  Vector2 p{contentStart_.x + moved.x / scale.x, contentStart_.y + moved.y / scale.y};
  if (movementType != MovementType::Unrestricted) {
    const Vector2 over = Overshoot(p);
    const ScreenRect& view = Viewport()->LocalRect();
    // This is the nearest allowed position. Clamped stops there; Elastic adds back the shortened
    // part of the pull.
    p = p - over;
    if (movementType == MovementType::Elastic) {
      p.x += over.x != 0.f ? RubberDelta(over.x, view.w) : 0.f;
      p.y += over.y != 0.f ? RubberDelta(over.y, view.h) : 0.f;
    }
  }
  SetContentPosition(p);
}

// The velocity is left alone: what Step measured during the drag becomes the coasting speed.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::Step(float dt) {
  RectTransform* c = Content();
  const RectTransform* v = Viewport();
  // Nothing to measure against before the first layout.
  if (!c || !v || dt <= 0.f || !c->LaidOut() || !v->LaidOut()) return;
  Vector2 p = c->anchoredPosition;
  const Vector2 over = Overshoot(p);
  float* vel[2] = {&velocity.x, &velocity.y};
  float* pos[2] = {&p.x, &p.y};
  const float overs[2] = {over.x, over.y};
  const bool axes[2] = {horizontal, vertical};
  for (int i = 0; i < 2; ++i) {
    if (!axes[i]) {
      *vel[i] = 0.f;
      continue;
    }
    // OnDrag owns the position during a drag; here the speed is merely measured, further down.
    if (dragging_) continue;
    // The spring comes before inertia, so content released past an edge returns instead of
    // coasting further. `elasticity` serves as its smoothing time.
    if (movementType == MovementType::Elastic && overs[i] != 0.f) {
      *pos[i] = SmoothDamp(*pos[i], *pos[i] - overs[i], *vel[i], elasticity, dt);
    } else if (inertia) {
      *vel[i] *= std::pow(decelerationRate, dt);
      // The rate is the share of speed kept after one second, which makes the slowdown independent
      // of the frame rate: 0.25 over half a second halves it. Below one unit per second it stops,
      // as the decay alone would never reach zero.
      if (std::fabs(*vel[i]) < 1.f) *vel[i] = 0.f;
      *pos[i] += *vel[i] * dt;
    } else {
      *vel[i] = 0.f;
    }
  }
  // Measured again on the moved position, since coasting may have crossed an edge in this step.
  if (movementType == MovementType::Clamped && !dragging_) p = p - Overshoot(p);
  if (dragging_ && inertia) {
    const Vector2 fresh = (p - previousPosition_) * (1.f / dt);
    // Blends the new speed in over about a tenth of a second: a step of 0.02 s moves it a fifth of
    // the way. One jerky frame does not decide the throw, and a finger held still lets the speed
    // fade before release.
    const float k = std::min(1.f, dt * 10.f);
    velocity = velocity + (fresh - velocity) * k;
  }
  previousPosition_ = p;
  if (p != c->anchoredPosition) SetContentPosition(p);
}

// Unscaled time, so scrolling keeps its pace when the game's time is slowed or stopped.
void ScrollRect::Update() { Step(Time::unscaledDeltaTime); }

void ScrollRect::Serialize(Archive& a) {
  a.Field("content", content)
      .Field("viewport", viewport)
      .Field("horizontal", horizontal)
      .Field("vertical", vertical)
      .Field("movementType", movementType)
      .Field("elasticity", elasticity)
      .Field("inertia", inertia)
      .Field("decelerationRate", decelerationRate)
      .Field("onValueChanged", onValueChanged);
}

// ---- layout groups ----

void RectOffset::Serialize(Archive& a) {
  a.Field("left", left).Field("right", right).Field("top", top).Field("bottom", bottom);
}

// Lines the children up along one axis, the main one, and aligns or stretches them across the
// other. `vertical_` picks which is which.
void HorizontalOrVerticalLayoutGroup::ArrangeChildren(GameObject& self, const ScreenRect& own) {
  const std::vector<RectTransform*> children = LayoutChildren(self);
  if (children.empty()) return;
  const float innerW = own.w - padding.left - padding.right;
  const float innerH = own.h - padding.top - padding.bottom;
  const auto n = static_cast<float>(children.size());
  float total = spacing * (n - 1.f);
  for (const RectTransform* c : children) total += vertical_ ? c->sizeDelta.y : c->sizeDelta.x;
  const float main = vertical_ ? innerH : innerW;
  const bool expand = vertical_ ? childForceExpandHeight : childForceExpandWidth;
  // Spare room is shared equally, not in proportion to size: in 300 units, three children of 60
  // with spacing 10 total 200, so each grows by 33.3.
  const float extra = expand && total < main ? (main - total) / n : 0.f;
  if (extra > 0.f) total = main;
  // The alignment counts row by row through a 3 by 3 grid. Value 5 gives column 2 and row 1, so
  // right and middle; half of each index is the share of free room placed before the content.
  const int column = static_cast<int>(childAlignment) % 3;
  const int row = static_cast<int>(childAlignment) / 3;
  const float slack = main - total;
  // Children that do not fit start at the padding and run over the far end, whatever the
  // alignment.
  const float along = (vertical_ ? row : column) * 0.5f * std::max(0.f, slack);
  float cursor = (vertical_ ? padding.top : padding.left) + along;
  for (RectTransform* c : children) {
    float w = c->sizeDelta.x;
    float h = c->sizeDelta.y;
    if (vertical_) {
      h += extra;
      if (childForceExpandWidth) w = innerW;
      const float x = padding.left + column * 0.5f * (innerW - w);
      PlaceFromTopLeft(*c, x, cursor, w, h);
      cursor += h + spacing;
    } else {
      w += extra;
      if (childForceExpandHeight) h = innerH;
      const float y = padding.top + row * 0.5f * (innerH - h);
      PlaceFromTopLeft(*c, cursor, y, w, h);
      cursor += w + spacing;
    }
  }
}

Vector2 HorizontalOrVerticalLayoutGroup::PreferredSize(GameObject& self) {
  const std::vector<RectTransform*> children = LayoutChildren(self);
  float main = 0.f;
  float cross = 0.f;
  for (const RectTransform* c : children) {
    main += vertical_ ? c->sizeDelta.y : c->sizeDelta.x;
    cross = std::max(cross, vertical_ ? c->sizeDelta.x : c->sizeDelta.y);
  }
  // Without the check, size() - 1 would wrap round to a huge unsigned number; an empty group
  // prefers just its padding.
  if (!children.empty()) main += spacing * static_cast<float>(children.size() - 1);
  const float w = (vertical_ ? cross : main) + padding.left + padding.right;
  const float h = (vertical_ ? main : cross) + padding.top + padding.bottom;
  return {w, h};
}

void HorizontalOrVerticalLayoutGroup::Serialize(Archive& a) {
  a.Field("padding", padding)
      .Field("spacing", spacing)
      .Field("childAlignment", childAlignment)
      .Field("childForceExpandWidth", childForceExpandWidth)
      .Field("childForceExpandHeight", childForceExpandHeight);
}

std::string_view ToString(GridConstraint c) { return NameOf(kConstraintNames, c); }
bool EnumFromName(std::string_view name, GridConstraint& c) {
  return FromName(kConstraintNames, name, c);
}

int GridLayoutGroup::Columns(float width, int count) const {
  if (constraint == GridConstraint::FixedColumnCount) return std::max(1, constraintCount);
  if (constraint == GridConstraint::FixedRowCount) {
    const int rows = std::max(1, constraintCount);
    // Rounds up: 7 children in 3 rows need 3 columns.
    return std::max(1, (count + rows - 1) / rows);
  }
  const float inner = width - padding.left - padding.right;
  // n cells need one spacing fewer than n, hence the spacing added to the width. With 320 inside,
  // cells of 100 and spacing 10, 330 / 110 gives 3; without it the third cell would be lost.
  const int fit = static_cast<int>(std::floor((inner + spacing.x) / (cellSize.x + spacing.x)));
  return std::max(1, fit);
}

void GridLayoutGroup::ArrangeChildren(GameObject& self, const ScreenRect& own) {
  const std::vector<RectTransform*> children = LayoutChildren(self);
  if (children.empty()) return;
  const int count = static_cast<int>(children.size());
  // Capped at the number of children, so alignment works with the width really filled and not with
  // empty columns.
  const int cols = std::min(Columns(own.w, count), count);
  const int rows = (count + cols - 1) / cols;
  const float usedW =
      static_cast<float>(cols) * cellSize.x + static_cast<float>(cols - 1) * spacing.x;
  const float usedH =
      static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
  const float innerW = own.w - padding.left - padding.right;
  const float innerH = own.h - padding.top - padding.bottom;
  const int column = static_cast<int>(childAlignment) % 3;
  const int row = static_cast<int>(childAlignment) / 3;
  // Not clamped: a centred grid larger than the inner area sticks out equally on both sides.
  const float x0 = padding.left + column * 0.5f * (innerW - usedW);
  const float y0 = padding.top + row * 0.5f * (innerH - usedH);
  for (int i = 0; i < count; ++i) {
    // Fills row by row from the top left under every constraint. Each child takes the cell size,
    // replacing its own.
    const int cx = i % cols;
    const int cy = i / cols;
    PlaceFromTopLeft(
        *children[static_cast<size_t>(i)], x0 + static_cast<float>(cx) * (cellSize.x + spacing.x),
        y0 + static_cast<float>(cy) * (cellSize.y + spacing.y), cellSize.x, cellSize.y);
  }
}

Vector2 GridLayoutGroup::PreferredSize(GameObject& self) {
  const int count = static_cast<int>(LayoutChildren(self).size());
  if (count == 0) return {padding.left + padding.right, padding.top + padding.bottom};
  RectTransform* own = self.GetComponent<RectTransform>();
  // In a flexible grid the column count, and through it the height, follows from the present
  // width. A fixed constraint ignores the width.
  const float width = own ? own->Size().x : 0.f;
  const int cols = std::min(Columns(width, count), count);
  const int rows = (count + cols - 1) / cols;
  return {static_cast<float>(cols) * cellSize.x + static_cast<float>(cols - 1) * spacing.x +
              padding.left + padding.right,
          static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y +
              padding.top + padding.bottom};
}

void GridLayoutGroup::Serialize(Archive& a) {
  a.Field("padding", padding)
      .Field("cellSize", cellSize)
      .Field("spacing", spacing)
      .Field("constraint", constraint)
      .Field("constraintCount", constraintCount)
      .Field("childAlignment", childAlignment);
}

void ContentSizeFitter::FitSize(RectTransform& rect) {
  Vector2 want;
  bool found = false;
  // The first enabled layout or Text in component order decides, and later ones are not asked. If
  // there is none, the rectangle keeps its size.
  for (const auto& c : GetGameObject().Components()) {
    if (!c->IsAlive() || !c->Enabled()) continue;
    if (auto* layout = dynamic_cast<ILayoutController*>(c.get())) {
      want = layout->PreferredSize(GetGameObject());
      found = true;
      break;
    }
    if (auto* text = dynamic_cast<Text*>(c.get())) {
      // When the width is to be fitted too, 0 is passed in place of the current width; otherwise
      // the text is measured for the width it has.
      want = text->PreferredSize(horizontalFit ? 0.f : rect.Size().x);
      found = true;
      break;
    }
  }
  if (!found) return;
  if (horizontalFit) rect.sizeDelta.x = want.x;
  if (verticalFit) rect.sizeDelta.y = want.y;
}

void ContentSizeFitter::Serialize(Archive& a) {
  a.Field("horizontalFit", horizontalFit).Field("verticalFit", verticalFit);
}

}  // namespace tc::platform
