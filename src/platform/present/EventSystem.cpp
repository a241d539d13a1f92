/*
 * Routes pointer events to handlers on game objects and keeps the selected object. HandlePointer
 * holds one record per pointer id from Down to the end of its gesture: Down picks the press and
 * drag targets, Drag and Up use them, and Click confirms the target with a second raycast. Raycast
 * asks the canvases first, front to back, and the world's colliders only when no canvas takes the
 * point. Constructing a system makes it current and installs its pointer handler; destroying it
 * puts back what was there before.
 */
#include "platform/present/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Archive.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Physics.h"
#include "platform/present/Canvas.h"
#include "platform/present/NameTable.h"
#include "platform/present/Screen.h"

namespace tc::platform {

namespace {

EventSystem*& CurrentSystem() {
  static EventSystem* current = nullptr;
  return current;
}

// Without a main camera this is the origin, so UI hits still get a defined world position.
Vector3 WorldPointUnder(Vector2 screen) {
  const Camera* camera = Camera::Main();
  return camera ? ScreenToWorldPoint(*camera, screen) : Vector3{};
}

}  // namespace

// ---- colliders ----

const std::vector<BoxCollider2D*>& BoxCollider2D::Live() { return LiveList<BoxCollider2D>(); }

// Appending keeps the list in enabling order, which RaycastWorld uses to break ties; re-enabling a
// collider moves it to the top.
void BoxCollider2D::OnEnable() { LiveList<BoxCollider2D>().push_back(this); }

void BoxCollider2D::OnDisable() { std::erase(LiveList<BoxCollider2D>(), this); }

// The box stays aligned to the axes: position and scale count, rotation does not. The absolute
// value keeps a mirrored object hittable: size 2 at scale -1.5 reaches 1.5 to either side. Points
// on the edges count as inside.
bool BoxCollider2D::ContainsWorldPoint(Vector2 p) const {
  const Transform& t = GetTransform();
  const Vector3 s = t.LossyScale();
  const Vector3 c = t.Position();
  const float cx = c.x + offset.x * s.x;
  const float cy = c.y + offset.y * s.y;
  const float hw = std::fabs(size.x * s.x) * 0.5f;
  const float hh = std::fabs(size.y * s.y) * 0.5f;
  return p.x >= cx - hw && p.x <= cx + hw && p.y >= cy - hh && p.y <= cy + hh;
}

void BoxCollider2D::Serialize(Archive& a) {
  a.Field("size", size).Field("offset", offset).Field("layer", layer).Field("isTrigger", isTrigger);
}

// ---- event system ----

EventSystem::EventSystem(Engine& engine) : engine_(engine), previousCurrent_(CurrentSystem()) {
  // The replaced handler and the replaced current system are both kept for the destructor, so
  // nested systems have to be destroyed in reverse order of creation.
  previous_ =
      engine_.Input().SetPointerHandler([this](const PointerEvent& e) { HandlePointer(e); });
  CurrentSystem() = this;
}

EventSystem::~EventSystem() {
  engine_.Input().SetPointerHandler(std::move(previous_));
  CurrentSystem() = previousCurrent_;
}

EventSystem* EventSystem::Current() { return CurrentSystem(); }

std::vector<RaycastResult> EventSystem::RaycastWorld(Vector2 screen) {
  std::vector<RaycastResult> hits;
  if (!Camera::Main()) return hits;
  const Vector3 p = WorldPointUnder(screen);
  struct Found {
    float z;
    size_t order;
    BoxCollider2D* collider;
  };
  std::vector<Found> found;
  const auto& live = BoxCollider2D::Live();
  for (size_t i = 0; i < live.size(); ++i) {
    BoxCollider2D* c = live[i];
    if (!c->IsAlive() || c->layer == BoxCollider2D::kIgnoreRaycastLayer) continue;
    if (c->isTrigger && !Physics::queriesHitTriggers) continue;
    if (c->ContainsWorldPoint({p.x, p.y})) found.push_back({c->GetTransform().Position().z, i, c});
  }
  // Nearest first; between equals the one enabled later lies on top.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    // Indices differ, so no two entries compare equal and the result does not depend on std::sort
    // being unstable.
    return a.z != b.z ? a.z < b.z : a.order > b.order;
  });
  for (const Found& f : found) {
    hits.push_back({&f.collider->GetGameObject(), nullptr, {p.x, p.y, f.z}});
  }
  return hits;
}

RaycastResult EventSystem::Raycast(Vector2 screen) const {
  // Hit tests read the rectangles of the last layout, so it is refreshed before any of them.
  CanvasLayout::Update();
  const std::vector<Canvas*> roots = CanvasLayout::SortedRoots();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    Canvas* canvas = *it;
    auto* raycaster = canvas->GetComponent<GraphicRaycaster>();
    if (!raycaster || !raycaster->Enabled()) continue;
    Graphic* top = nullptr;
    CanvasLayout::VisitGraphics(*canvas, [&](const CanvasLayout::Visit& v) {
      if (!v.graphic->raycastTarget || !v.blocksRaycasts) return;
      if (!v.screen.Contains(screen)) return;
      if (v.clip && !v.clip->Contains(screen)) return;
      // Graphics are visited in drawing order, so the last one accepted is the one on top.
      top = v.graphic;
    });
    if (top) return {&top->GetGameObject(), canvas, WorldPointUnder(screen)};
  }
  std::vector<RaycastResult> world = RaycastWorld(screen);
  if (!world.empty()) return world.front();
  // A miss still reports the world position under the pointer, with no object.
  return {nullptr, nullptr, WorldPointUnder(screen)};
}

bool EventSystem::ScreenPointOf(const GameObject& object, Vector2& out) {
  // UI objects need no camera: the centre of their laid-out rectangle is already in screen pixels.
  // Other objects fail without one and leave `out` untouched.
  if (auto* rt = object.GetComponent<RectTransform>()) {
    CanvasLayout::Update();
    out = rt->WorldRect().Center();
    return true;
  }
  const Camera* camera = Camera::Main();
  if (!camera) return false;
  out = WorldToScreenPoint(*camera, object.GetTransform().Position());
  return true;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
  GameObject* old = selected_.Get();
  if (old == object) return;
  // Stored before either callback runs, so a deselect handler sees the new selection and may
  // itself change it.
  selected_ = object;
  // The old one may be on its way out (disabled, inactive): it still hears it lost the focus.
  if (old) Execute<IDeselectHandler>(*old, [](IDeselectHandler& h) { h.OnDeselect(); });
  // A deselect handler may have moved the focus on already.
  if (object && selected_.Get() == object) {
    Execute<ISelectHandler>(*object, [](ISelectHandler& h) { h.OnSelect(); });
  }
}

void EventSystem::HandlePointer(const PointerEvent& e) {
  Pointer& p = pointers_[e.pointerId];
  PointerEventData& d = p.data;
  d.pointerId = e.pointerId;
  d.position = e.position;
  switch (e.type) {
    case PointerEventType::Down: {
      // Clears what an earlier gesture with this id left behind. `d` still refers to the same
      // record, so the id and position written above are lost and have to be set again.
      p = Pointer{};
      d.pointerId = e.pointerId;
      d.position = d.pressPosition = e.position;
      const RaycastResult hit = Raycast(e.position);
      d.pointerEnter = hit.gameObject;
      d.worldPosition = hit.worldPosition;
      // The focus moves before the press is delivered; a null result clears it.
      SetSelectedGameObject(GetEventHandler<ISelectHandler>(hit.gameObject));
      GameObject* press = ExecuteHierarchy<IPointerDownHandler>(
          hit.gameObject, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
      // When no object handles the press itself, the click handler stands in, so that an object
      // with only a click handler can still be clicked.
      if (!press) press = GetEventHandler<IPointerClickHandler>(hit.gameObject);
      p.press = press;
      GameObject* drag = GetEventHandler<IDragHandler>(hit.gameObject);
      p.drag = drag;
      d.pointerPress = press;
      d.pointerDrag = drag;
      if (drag) {
        ExecuteHierarchy<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
      }
      break;
    }
    case PointerEventType::Drag: {
      d.delta = e.delta;
      d.pointerPress = p.press.Get();
      d.pointerDrag = p.drag.Get();
      // The first Drag event sends both the begin call and, further down, the first OnDrag.
      if (!d.dragging) {
        d.dragging = true;
        if (GameObject* drag = p.drag.Get()) {
          ExecuteHierarchy<IBeginDragHandler>(drag,
                                              [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        }
        // A drag taken by something else cancels the press: no click follows.
        if (GameObject* press = p.press.Get(); press && press != p.drag.Get()) {
          ExecuteHierarchy<IPointerUpHandler>(press,
                                              [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
          // Forgetting the press keeps Up from sending a second OnPointerUp and leaves no click
          // candidate. This also happens when nothing handles the drag; only an object that is
          // both press and drag target keeps its press.
          p.press.Reset();
          d.pointerPress = nullptr;
        }
      }
      if (GameObject* drag = p.drag.Get()) {
        ExecuteHierarchy<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
      }
      break;
    }
    case PointerEventType::Up: {
      d.delta = {};
      if (GameObject* press = p.press.Get()) {
        ExecuteHierarchy<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
      }
      if (d.dragging) {
        if (GameObject* drag = p.drag.Get()) {
          ExecuteHierarchy<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
        }
        // With the record gone, a Click that follows starts from an empty one, finds no candidate
        // and does nothing.
        pointers_.erase(e.pointerId);
      } else {
        // The record outlives Up here, because the Click event still needs the candidate and the
        // press position.
        p.clickCandidate = p.press;
      }
      break;
    }
    case PointerEventType::Click: {
      GameObject* candidate = p.clickCandidate.Get();
      // Copied first, as `d` lives in the record erased on the next line.
      const Vector2 pressPosition = d.pressPosition;
      pointers_.erase(e.pointerId);
      if (!candidate) break;
      const RaycastResult hit = Raycast(e.position);
      // Handlers are compared, not the objects hit: pressing a button's label and releasing over
      // its icon still clicks the button, while releasing over another button does nothing.
      if (GetEventHandler<IPointerClickHandler>(hit.gameObject) != candidate) break;
      PointerEventData click;
      click.pointerId = e.pointerId;
      click.position = e.position;
      click.pressPosition = pressPosition;
      click.worldPosition = hit.worldPosition;
      click.pointerEnter = hit.gameObject;
      click.pointerPress = candidate;
      ExecuteHierarchy<IPointerClickHandler>(
          candidate, [&](IPointerClickHandler& h) { h.OnPointerClick(click); });
      break;
    }
  }
}

}  // namespace tc::platform
