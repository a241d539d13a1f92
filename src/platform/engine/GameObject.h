#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "events/Liveness.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Vector.h"

namespace tc::platform {

class Archive;
class Component;
class Engine;
class GameObject;
class TemplateBuilder;

// Position, rotation about the view axis (degrees) and scale of an object, local to its
// parent; the world values are worked out through the parents on demand.
class Transform {
 public:
  GameObject& GetGameObject() const { return *owner_; }

  Transform* Parent() const;
  // Moves the object under `parent` (null: a root of its scene). With `worldPositionStays`
  // the world pose is kept and the local one recomputed; otherwise the local pose is kept.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  int ChildCount() const;
  // Moves the object to the end of its parent's children (drawn last, laid out last).
  void SetAsLastSibling();
  Transform& GetChild(int index) const;
  // A descendant by relative path ("Panel/Button"); ".." steps up. Null when absent.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;

  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) { localPosition_ = p; }
  float LocalRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees) { localRotation_ = degrees; }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; }

  Vector3 Position() const;
  void SetPosition(Vector3 world);
  float Rotation() const;
  void SetRotation(float worldDegrees);
  // The world scale, ignoring the skew that rotated non-uniform parents would give.
  Vector3 LossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

 private:
  friend class GameObject;
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* owner_;
  Vector3 localPosition_;
  float localRotation_ = 0.f;
  Vector3 localScale_ = Vector3::One();
};

// Base of everything attached to an object. Life cycle: Awake when the object is first
// active, OnEnable/OnDisable as it becomes active and enabled or stops being so, Start before
// the first Update, OnDestroy at the end of the frame in which it was destroyed. From the
// moment Destroy is called the component reports itself dead and the bus skips it.
class Component : public Living {
 public:
  Component() = default;
  ~Component() override;

  GameObject& GetGameObject() const { return *owner_; }
  // Null for a component made on its own, outside any object.
  GameObject* GameObjectOrNull() const { return owner_; }
  Transform& GetTransform() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;

  // Runs `step` at once and then once per frame, after the updates, while it returns true.
  // The routine ends when the object is deactivated or destroyed.
  RoutineHandle StartRoutine(std::function<bool()> step);
  void StopAllRoutines();

  // Reads or writes the settings data can give this component.
  virtual void Serialize(Archive&) {}

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The engine learns that a type has no Update (or FixedUpdate) when the base one runs.
  virtual void Update() { noUpdate_ = true; }
  virtual void FixedUpdate() { noFixedUpdate_ = true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // The application goes to the background (true) or comes back to the front (false).
  virtual void OnApplicationPause(bool /*paused*/) {}

 private:
  friend class Engine;
  friend class GameObject;
  friend class TemplateBuilder;

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool started_ = false;
  bool destroyHooksRun_ = false;
  bool queued_ = false;  // waiting in the end-of-frame destruction queue
  bool noUpdate_ = false;
  bool noFixedUpdate_ = false;
};

// An object in a scene: a name, an active flag, a transform, components and children.
class GameObject : public Living {
 public:
  // A detached object; only the engine and the builder make these. Game code uses Create or
  // Instantiate.
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  // A new object under `parent`, or a root of the active scene.
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  // The first active object at a path from a scene root ("Canvas/Window/Close").
  static GameObject* Find(std::string_view path);

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  Scene GetScene() const;
  bool IsDestroyed() const { return !IsAlive(); }

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<A>(args)...)));
  }
  // Attaches a component; it wakes at once when the object is active. Null on a destroyed
  // object.
  Component* AddComponent(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (!c->IsAlive()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (!c->IsAlive()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const GameObject* o = this; o; o = o->parent_) {
      if (!includeInactive && !o->activeInHierarchy_) continue;
      if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitTree(includeInactive, [&](const GameObject& o) {
      found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitTree(includeInactive, [&](const GameObject& o) {
      for (T* t : o.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }

  // An object by a path relative to this one ("Panel/Button"; ".." steps up). Above a root,
  // ".." reaches `roots` when given: the other roots of a file being built.
  GameObject* FindRelative(std::string_view path,
                           const std::vector<std::unique_ptr<GameObject>>* roots = nullptr) const;

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }
  GameObject* Parent() const { return parent_; }

 private:
  friend class Engine;
  friend class Transform;
  friend class TemplateBuilder;

  // Depth first, parents before children; `visit` returns false to stop.
  void VisitTree(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const;
  bool VisitTreeImpl(bool includeInactive,
                     const std::function<bool(const GameObject&)>& visit) const;

  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool inWorld_ = false;  // attached to a loaded scene (the builder works on detached trees)
  bool queued_ = false;
  int sceneHandle_ = 0;  // on roots: the scene holding it
  Transform transform_{this};
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
};

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return owner_->GetComponentInParent<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner_->GetComponentInChildren<T>(includeInactive);
}

}  // namespace tc::platform
