#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Vector.h"
#include "platform/engine/WeakRef.h"

namespace tc::platform {

class Canvas;
class Engine;

// What a pointer handler learns about the touch. Positions are screen pixels (origin bottom
// left, y up).
struct PointerEventData {
  int pointerId = 0;
  Vector2 position;
  Vector2 pressPosition;
  Vector2 delta;
  bool dragging = false;
  // The world point under the pointer, for world hits; the camera's plane otherwise.
  Vector3 worldPosition;
  GameObject* pointerEnter = nullptr;  // what the pointer is over
  GameObject* pointerPress = nullptr;  // what took the press
  GameObject* pointerDrag = nullptr;   // what takes the drag
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};

// A control that takes presses for something else and hands them on, chosen by where it was
// pressed: a map's touch layer to the pin the world shows there, a tutorial hole to what it
// uncovers. The tap driver asks it, so a tap aimed at that something counts as reaching it.
class ITapRelay {
 public:
  virtual ~ITapRelay() = default;
  // What a press at that screen point is handed to; null: nothing.
  virtual GameObject* RelayedTo(Vector2 screen) const = 0;
};

// What takes the focus when pressed (entry fields); a press anywhere else deselects it.
class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

// The world's tap targets: an axis-aligned box around its object (before the object's
// scale). Colliders on layer 2 ("Ignore Raycast") are never hit, trigger volumes only while
// Physics::queriesHitTriggers is on.
class BoxCollider2D : public Component {
 public:
  static constexpr int kIgnoreRaycastLayer = 2;

  Vector2 size{1.f, 1.f};
  Vector2 offset;
  int layer = 0;
  bool isTrigger = false;

  bool ContainsWorldPoint(Vector2 p) const;
  void Serialize(Archive& a) override;

  static const std::vector<BoxCollider2D*>& Live();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Canvas* canvas = nullptr;  // null for a world hit
  Vector3 worldPosition;
  explicit operator bool() const { return gameObject != nullptr; }
};

// Routes the engine's pointer events: a press goes to the topmost canvas whose raycaster is on,
// where the topmost raycast target under it takes it (blocking everything below), else to the
// world collider nearest the viewer (smallest z) under it. The handler is the first object, from
// the one hit up through its parents, that implements the event's interface.
class EventSystem {
 public:
  // Installs itself as the engine's pointer handler; the previous one comes back with it.
  explicit EventSystem(Engine& engine);
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  static EventSystem* Current();

  // The topmost target under a screen point.
  RaycastResult Raycast(Vector2 screen) const;
  // World colliders under a screen point, nearest first.
  static std::vector<RaycastResult> RaycastWorld(Vector2 screen);
  // The screen point at the middle of an object: its rectangle on a canvas, or its position in
  // the world (tests and the bot tap through it).
  static bool ScreenPointOf(const GameObject& object, Vector2& out);

  void HandlePointer(const PointerEvent& e);

  // The object that has the focus: the select handler a press last landed on, null after a
  // press on anything else. Changing it deselects the old one, then selects the new one.
  GameObject* CurrentSelectedGameObject() const { return selected_.Get(); }
  void SetSelectedGameObject(GameObject* object);

  // The first object from `start` up whose components implement T; `fn` runs for each of
  // them. Returns that object or null.
  template <class T>
  static GameObject* ExecuteHierarchy(GameObject* start, const std::function<void(T&)>& fn);
  template <class T>
  static GameObject* GetEventHandler(GameObject* start);
  // `fn` for each enabled component of `target` that implements T.
  template <class T>
  static void Execute(GameObject& target, const std::function<void(T&)>& fn);

 private:
  struct Pointer {
    PointerEventData data;
    WeakRef<GameObject> press;
    WeakRef<GameObject> drag;
    WeakRef<GameObject> clickCandidate;
  };

  Engine& engine_;
  InputState::PointerHandler previous_;
  EventSystem* previousCurrent_;
  std::map<int, Pointer> pointers_;
  WeakRef<GameObject> selected_;
};

template <class T>
GameObject* EventSystem::GetEventHandler(GameObject* start) {
  for (GameObject* o = start; o; o = o->Parent()) {
    if (!o->IsAlive() || !o->ActiveInHierarchy()) continue;
    for (const auto& c : o->Components()) {
      if (c->IsAlive() && c->Enabled() && dynamic_cast<T*>(c.get())) return o;
    }
  }
  return nullptr;
}

template <class T>
void EventSystem::Execute(GameObject& target, const std::function<void(T&)>& fn) {
  // A handler may add or remove components: walk a snapshot, skipping the dead.
  std::vector<Component*> list;
  for (const auto& c : target.Components()) list.push_back(c.get());
  const LifeToken life = target.Life();
  for (Component* c : list) {
    if (!life.Alive() || !c->IsAlive() || !c->Enabled()) continue;
    if (auto* h = dynamic_cast<T*>(c)) fn(*h);
  }
}

template <class T>
GameObject* EventSystem::ExecuteHierarchy(GameObject* start, const std::function<void(T&)>& fn) {
  GameObject* target = GetEventHandler<T>(start);
  if (target) Execute<T>(*target, fn);
  return target;
}

}  // namespace tc::platform
