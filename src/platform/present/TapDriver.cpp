/*
 * Finds out whether a player could tap an object, and plays taps, swipes and the back key through
 * the engine's input. FindTapPoint rules out hidden, disabled and out-of-view objects first, then
 * asks the current EventSystem what lies at point after point of the part that shows, until a hit
 * belongs to the target. It answers with that point or with the reason for the miss. TapDriver
 * acts on the answer: Tap presses at the point, and SwipeToward uses the rectangle of an object
 * out of view. An engine frame follows each input event, so the game handles it before the next.
 */
#include "platform/present/TapDriver.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/present/EventSystem.h"
#include "platform/present/Screen.h"
#include "platform/present/Widgets.h"

namespace tc::platform {

namespace {

bool IsBelow(const GameObject* o, const GameObject& ancestor) {
  for (; o; o = o->Parent()) {
    if (o == &ancestor) return true;
  }
  return false;
}

// Whether anything in the object's subtree can catch a press itself.
bool CatchesTapsItself(const GameObject& object) {
  // A plain label, whose graphic is no raycast target, does not count; Reaches then accepts a hit
  // on its parent instead.
  for (const Graphic* g : object.GetComponentsInChildren<Graphic>()) {
    if (g->Enabled() && g->raycastTarget) return true;
  }
  for (const BoxCollider2D* c : object.GetComponentsInChildren<BoxCollider2D>()) {
    if (c->Enabled() && c->layer != BoxCollider2D::kIgnoreRaycastLayer) return true;
  }
  return false;
}

// What a press on `hit` ends up with: the object that takes it, or what a relay there hands it
// to (a few hands at most).
GameObject* Receiver(GameObject* hit, Vector2 screen, const GameObject& target) {
  // The limit ends a ring of relays that hand the press round to each other.
  for (int hands = 0; hit && hands < 4; ++hands) {
    if (IsBelow(hit, target)) return hit;
    GameObject* handler = EventSystem::GetEventHandler<IPointerDownHandler>(hit);
    if (!handler) handler = EventSystem::GetEventHandler<IPointerClickHandler>(hit);
    if (!handler) return hit;
    const ITapRelay* relay = nullptr;
    for (const auto& c : handler->Components()) {
      // The first live, enabled relay on the handler decides; later ones are not asked.
      if (!c->IsAlive() || !c->Enabled()) continue;
      if ((relay = dynamic_cast<const ITapRelay*>(c.get()))) break;
    }
    if (!relay) return hit;
    GameObject* next = relay->RelayedTo(screen);
    if (!next || next == hit) return hit;
    hit = next;
  }
  return hit;
}

// A hit in the target's own subtree counts. A hit on an ancestor counts just for a target that
// catches nothing itself: a label is tapped through its button, but a button is not reached when
// the panel behind it is hit.
bool Reaches(const GameObject* hit, const GameObject& target, bool targetCatches) {
  if (!hit) return false;
  if (IsBelow(hit, target)) return true;
  return !targetCatches && IsBelow(&target, *hit);
}

// Rectangles that do not overlap give a size of 0, not a negative one: spans 0–10 and 20–30 give
// x0 = 20 and x1 = 10, so w = 0. FindTapPoint tests for that.
ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
  const float x0 = std::max(a.x, b.x);
  const float y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w);
  const float y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// The canvas groups above the object: the alpha they give it, and whether they let it take
// input.
struct Groups {
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
};
Groups GroupsAbove(const GameObject& object) {
  Groups out;
  for (const GameObject* o = &object; o; o = o->Parent()) {
    const auto* g = o->GetComponent<CanvasGroup>();
    if (!g || !g->Enabled()) continue;
    out.alpha *= g->alpha;
    out.interactable = out.interactable && g->interactable;
    out.blocksRaycasts = out.blocksRaycasts && g->blocksRaycasts;
    // Tested after this group's own values are taken in, so it still counts and just those above
    // it are ignored.
    if (g->ignoreParentGroups) break;
  }
  return out;
}

// The part of the rectangle that scroll views above it let show.
ScreenRect ClipOf(const GameObject& object, const ScreenRect& rect) {
  // Starts at the parent, so a mask on the object itself does not clip it. Nested views narrow the
  // rectangle in turn, and once empty it stays so.
  ScreenRect shown = rect;
  for (const GameObject* o = object.Parent(); o; o = o->Parent()) {
    const auto* mask = o->GetComponent<RectMask2D>();
    const auto* r = o->GetComponent<RectTransform>();
    if (mask && mask->Enabled() && r) shown = Intersect(shown, r->WorldRect());
  }
  return shown;
}

// Points of a rectangle, the middle first, then outwards over a grid clear of the edges.
std::vector<Vector2> Candidates(const ScreenRect& r) {
  // 82 points: the middle and a 9 × 9 grid whose own middle repeats it. Grid points lie at (i +
  // 0.5) / 9 of a side, so across 90 pixels they fall at 5, 15, ... 85.
  std::vector<Vector2> out{r.Center()};
  constexpr int kSteps = 8;
  std::vector<Vector2> grid;
  for (int i = 0; i <= kSteps; ++i) {
    for (int j = 0; j <= kSteps; ++j) {
      const float fx = (0.5f + static_cast<float>(i)) / (kSteps + 1);
      const float fy = (0.5f + static_cast<float>(j)) / (kSteps + 1);
      grid.push_back({r.x + r.w * fx, r.y + r.h * fy});
    }
  }
  const Vector2 c = r.Center();
  // The stable sort keeps equally distant points in grid order, so the same rectangle is probed in
  // the same order each time.
  std::stable_sort(grid.begin(), grid.end(), [&](Vector2 a, Vector2 b) {
    const float da = (a.x - c.x) * (a.x - c.x) + (a.y - c.y) * (a.y - c.y);
    const float db = (b.x - c.x) * (b.x - c.x) + (b.y - c.y) * (b.y - c.y);
    return da < db;
  });
  out.insert(out.end(), grid.begin(), grid.end());
  return out;
}

// Leaves the rectangle at its default. Callers that know it fill it in, and SwipeToward depends on
// that for OutsideViewport.
TapPoint Miss(TapMiss miss, std::string detail = {}) {
  TapPoint p;
  p.miss = miss;
  p.detail = std::move(detail);
  return p;
}

}  // namespace

std::string_view ToString(TapMiss miss) {
  switch (miss) {
    case TapMiss::None: return "tappable";
    case TapMiss::Missing: return "not there";
    case TapMiss::Hidden: return "hidden";
    case TapMiss::Disabled: return "disabled";
    case TapMiss::OutsideViewport: return "outside its viewport";
    case TapMiss::Covered: return "covered";
  }
  return "?";
}

std::string TapPoint::Reason() const {
  std::string out(ToString(miss));
  if (!detail.empty()) out += " (" + detail + ")";
  return out;
}

std::string PathOf(const GameObject& object) {
  std::string path;
  for (const GameObject* o = &object; o; o = o->Parent()) {
    path = path.empty() ? o->Name() : o->Name() + "/" + path;
  }
  return path;
}

// A RectTransform decides the branch: without a canvas above it such an object fails and does not
// fall back to the camera. The rectangle is not clipped and may lie off the screen.
bool DrawnRect(const GameObject& object, ScreenRect& out) {
  if (const auto* rt = object.GetComponent<RectTransform>()) {
    if (!object.GetComponentInParent<Canvas>()) return false;
    CanvasLayout::Update();
    out = rt->WorldRect();
    return true;
  }
  const Camera* camera = Camera::Main();
  if (!camera) return false;
  bool any = false;
  float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
  for (const BoxCollider2D* c : object.GetComponentsInChildren<BoxCollider2D>()) {
    if (!c->Enabled() || c->layer == BoxCollider2D::kIgnoreRaycastLayer) continue;
    const Transform& t = c->GetTransform();
    const Vector3 s = t.LossyScale();
    const Vector3 p = t.Position();
    const float cx = p.x + c->offset.x * s.x, cy = p.y + c->offset.y * s.y;
    // A mirrored object has a negative scale, and fabs keeps its half size positive: size 2 at
    // scale −0.5 gives 0.5.
    const float hw = std::fabs(c->size.x * s.x) * 0.5f, hh = std::fabs(c->size.y * s.y) * 0.5f;
    const Vector2 a = WorldToScreenPoint(*camera, {cx - hw, cy - hh, p.z});
    const Vector2 b = WorldToScreenPoint(*camera, {cx + hw, cy + hh, p.z});
    const float ax = std::min(a.x, b.x), ay = std::min(a.y, b.y);
    const float bx = std::max(a.x, b.x), by = std::max(a.y, b.y);
    // The first box sets the bounds; merging it with the zeros would stretch them to the screen's
    // corner.
    if (!any) {
      x0 = ax, y0 = ay, x1 = bx, y1 = by;
    } else {
      x0 = std::min(x0, ax), y0 = std::min(y0, ay), x1 = std::max(x1, bx), y1 = std::max(y1, by);
    }
    any = true;
  }
  if (!any) {
    // With no collider to measure, one pixel around the position leaves FindTapPoint something to
    // clip and probe.
    const Vector2 p = WorldToScreenPoint(*camera, object.GetTransform().Position());
    out = {p.x - 0.5f, p.y - 0.5f, 1.f, 1.f};
    return true;
  }
  out = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

bool TakesTaps(const GameObject& object) {
  for (const auto& c : object.Components()) {
    if (!c->IsAlive() || !c->Enabled()) continue;
    if (dynamic_cast<const IPointerClickHandler*>(c.get()) ||
        dynamic_cast<const IPointerDownHandler*>(c.get())) {
      return true;
    }
  }
  return false;
}

// The order of the checks decides which reason is given when several apply: an inactive object
// that is also off the screen is reported as Hidden. The hit tests come last.
TapPoint FindTapPoint(const GameObject* objectOrNull) {
  if (!objectOrNull || !objectOrNull->IsAlive()) return Miss(TapMiss::Missing);
  const GameObject& target = *objectOrNull;
  if (!target.ActiveInHierarchy()) return Miss(TapMiss::Hidden, "inactive");
  ScreenRect rect;
  if (!DrawnRect(target, rect)) return Miss(TapMiss::Hidden, "on no canvas and no camera");
  const bool onCanvas = target.GetComponent<RectTransform>() != nullptr;
  if (onCanvas) {
    if (rect.w < 1.f || rect.h < 1.f) return Miss(TapMiss::Hidden, "of no size");
    const Groups groups = GroupsAbove(target);
    if (groups.alpha <= 0.01f) return Miss(TapMiss::Hidden, "faded out");
    if (!groups.interactable) return Miss(TapMiss::Disabled, "its canvas group is not interactable");
    if (!groups.blocksRaycasts) return Miss(TapMiss::Disabled, "its canvas group lets taps through");
    // The hit test asks the canvas that sorts it whether it takes input.
    const Canvas* sorting = nullptr;
    // Takes the nearest enabled canvas that sorts on its own; nested ones that do not are passed
    // over, and their raycasters are not asked.
    for (const GameObject* o = &target; o && !sorting; o = o->Parent()) {
      const auto* c = o->GetComponent<Canvas>();
      if (c && c->Enabled() && c->SortsOnItsOwn()) sorting = c;
    }
    const auto* raycaster = sorting ? sorting->GetComponent<GraphicRaycaster>() : nullptr;
    if (!raycaster || !raycaster->Enabled()) {
      return Miss(TapMiss::Disabled, "its canvas takes no input");
    }
  }
  for (const Selectable* s : target.GetComponents<Selectable>()) {
    if (s->Enabled() && !s->IsInteractable()) return Miss(TapMiss::Disabled, "not interactable");
  }
  const ScreenRect screen{0.f, 0.f, static_cast<float>(Screen::width),
                          static_cast<float>(Screen::height)};
  // Scroll views clip first and the screen second, which keeps the two reasons apart. Both misses
  // carry the unclipped rectangle, since SwipeToward has to know where the object lies.
  ScreenRect shown = onCanvas ? ClipOf(target, rect) : rect;
  if (shown.w <= 0.f || shown.h <= 0.f) {
    TapPoint p = Miss(TapMiss::OutsideViewport, "scrolled out of its view");
    p.rect = rect;
    return p;
  }
  shown = Intersect(shown, screen);
  if (shown.w <= 0.f || shown.h <= 0.f) {
    TapPoint p = Miss(TapMiss::OutsideViewport, "off the screen");
    p.rect = rect;
    return p;
  }
  const EventSystem* events = EventSystem::Current();
  if (!events) return Miss(TapMiss::Disabled, "no input reaches the game");
  const bool catches = CatchesTapsItself(target);
  std::set<std::string> coverers;
  for (const Vector2 point : Candidates(shown)) {
    // A relay lying over the target may still hand the press to it, so the hit is judged after
    // Receiver has followed it.
    GameObject* hit = Receiver(events->Raycast(point).gameObject, point, target);
    if (Reaches(hit, target, catches)) {
      TapPoint p;
      p.point = point;
      p.rect = rect;
      return p;
    }
    // The set drops repeats, so one shade over all 82 points is named once.
    coverers.insert(hit ? PathOf(*hit) : std::string("nothing"));
  }
  std::string detail = "by ";
  size_t n = 0;
  for (const std::string& c : coverers) {
    // Names three at most: A, B, C and D give "by A, B, C, ...".
    if (n++ == 3) {
      detail += ", ...";
      break;
    }
    detail += (n > 1 ? ", " : "") + c;
  }
  TapPoint p = Miss(TapMiss::Covered, detail);
  p.rect = rect;
  return p;
}

TapPoint TapDriver::Tap(const GameObject* objectOrNull) {
  TapPoint p = FindTapPoint(objectOrNull);
  if (p) TapAt(p.point);
  return p;
}

// The frame between press and release lets the game see them apart; the one after lets it answer
// the release before the caller looks.
void TapDriver::TapAt(Vector2 screen) {
  engine_.Input().PointerDown(0, screen);
  engine_.Frame(frame_);
  engine_.Input().PointerUp(0, screen);
  engine_.Frame(frame_);
}

// Runs steps + 2 frames, 10 for the default 8. The last t is exactly 1, so the finger is at `to`
// before it lifts. With steps of 0 or less there are no moves.
void TapDriver::Swipe(Vector2 from, Vector2 to, int steps) {
  engine_.Input().PointerDown(0, from);
  engine_.Frame(frame_);
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    engine_.Input().PointerMove(0, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    engine_.Frame(frame_);
  }
  engine_.Input().PointerUp(0, to);
  engine_.Frame(frame_);
}

bool TapDriver::SwipeToward(const GameObject* objectOrNull) {
  const TapPoint p = FindTapPoint(objectOrNull);
  if (p.miss != TapMiss::OutsideViewport) return false;
  const float w = static_cast<float>(Screen::width);
  const float h = static_cast<float>(Screen::height);
  const Vector2 c = p.rect.Center();
  // The offsets are compared below as shares of the screen, with the division multiplied out: on
  // 540 × 960, dx = 300 and dy = 400 give 288000 against 216000, so the swipe goes sideways.
  const float dx = c.x - w * 0.5f;
  const float dy = c.y - h * 0.5f;
  // The far side comes nearer: the finger moves away from it.
  if (std::fabs(dx) * h >= std::fabs(dy) * w) {
    // Keeps the press on the screen when the object's row lies beyond it. For an object to the
    // right the finger goes from 0.8 to 0.2 of the width, 432 to 108 at 540.
    const float y = std::clamp(c.y, h * 0.1f, h * 0.9f);
    const float sign = dx > 0.f ? 1.f : -1.f;
    Swipe({w * 0.5f + sign * w * 0.3f, y}, {w * 0.5f - sign * w * 0.3f, y});
  } else {
    const float x = std::clamp(c.x, w * 0.1f, w * 0.9f);
    // y points up, so for an object above, the finger goes down from 0.75 to 0.25 of the height.
    const float sign = dy > 0.f ? 1.f : -1.f;
    Swipe({x, h * 0.5f + sign * h * 0.25f}, {x, h * 0.5f - sign * h * 0.25f});
  }
  // Tells that a swipe was sent, not that the object is now in view; another FindTapPoint shows
  // that.
  return true;
}

void TapDriver::Back() {
  engine_.Input().KeyDown(Input::kEscape);
  engine_.Frame(frame_);
  engine_.Input().KeyUp(Input::kEscape);
  engine_.Frame(frame_);
}

}  // namespace tc::platform
