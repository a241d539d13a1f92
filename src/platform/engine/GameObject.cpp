/*
 * Implements the object tree: transforms, components and the objects that own them. Each parent
 * holds its children by unique_ptr, while parent links and returned pointers do not own.
 * Transforms store only local values, and world values are worked out by walking the parent chain
 * on each call. Changes that affect scenes or component life cycle go through the current Engine,
 * which attaches objects and wakes, enables or disables components.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tc::platform {

namespace {

constexpr float kDegToRad = 0.017453292519943295f;

// Turns from the x axis towards the y axis: (1, 0) by 90 degrees gives (0, 1).
Vector2 Rotate(Vector2 v, float degrees) {
  const float r = degrees * kDegToRad;
  const float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A zero scale cannot be undone, so that axis becomes 0 instead of infinity or NaN.
float SafeDivide(float a, float b) { return b == 0.f ? 0.f : a / b; }

}  // namespace

// ---- Transform ----

Transform* Transform::Parent() const {
  return owner_->parent_ ? &owner_->parent_->transform_ : nullptr;
}

// Children A, B, C with A moved become B, C, A; the others keep their order. Only the owning
// pointers shift, so raw pointers to the objects stay valid. A root is left where it is.
void Transform::SetAsLastSibling() {
  GameObject* parent = owner_->parent_;
  if (!parent) return;
  auto& list = parent->children_;
  const auto it = std::find_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == owner_; });
  if (it == list.end() || it + 1 == list.end()) return;
  std::rotate(it, it + 1, list.end());
}

int Transform::ChildCount() const { return static_cast<int>(owner_->children_.size()); }

Transform& Transform::GetChild(int index) const {
  // at() throws std::out_of_range for a bad index, including a negative one, which the cast turns
  // into a huge value.
  return owner_->children_.at(static_cast<size_t>(index))->transform_;
}

Transform* Transform::Find(std::string_view path) const {
  GameObject* found = owner_->FindRelative(path);
  return found ? &found->transform_ : nullptr;
}

// A transform counts as a child of itself; SetParent needs this to refuse an object as its own
// parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->Parent()) {
    if (t == &ancestor) return true;
  }
  return false;
}

// The sum is not wrapped, so 270 under a parent at 180 reads as 450.
float Transform::Rotation() const {
  float r = localRotation_;
  for (const Transform* p = Parent(); p; p = p->Parent()) r += p->localRotation_;
  return r;
}

void Transform::SetRotation(float worldDegrees) {
  const Transform* p = Parent();
  localRotation_ = worldDegrees - (p ? p->Rotation() : 0.f);
}

Vector3 Transform::LossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* p = Parent(); p; p = p->Parent()) {
    s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
  }
  return s;
}

// Each level scales, then rotates, then moves, from this transform up to the root. With scale 2,
// rotation 90 and position (5, 0), the point (1, 0) becomes (2, 0), (0, 2) and finally (5, 2).
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 v = local;
  for (const Transform* t = this; t; t = t->Parent()) {
    const Vector2 xy = Rotate({v.x * t->localScale_.x, v.y * t->localScale_.y}, t->localRotation_);
    v = {xy.x + t->localPosition_.x, xy.y + t->localPosition_.y,
         v.z * t->localScale_.z + t->localPosition_.z};
  }
  return v;
}

// Undoes TransformPoint in reverse: the recursion handles the root first, then each level
// subtracts the position, rotates back and divides by the scale.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  const Transform* p = Parent();
  const Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
  const Vector3 d = inParent - localPosition_;
  const Vector2 xy = Rotate({d.x, d.y}, -localRotation_);
  return {SafeDivide(xy.x, localScale_.x), SafeDivide(xy.y, localScale_.y),
          SafeDivide(d.z, localScale_.z)};
}

// localPosition_ lies in the parent's space, so the object's own rotation and scale play no part.
Vector3 Transform::Position() const {
  const Transform* p = Parent();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
  const Transform* p = Parent();
  localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
  GameObject& self = *owner_;
  if (!self.IsAlive()) return false;
  if (parent == Parent()) return true;
  if (parent && parent->IsChildOf(*this)) {
    Log::Error("Transform.SetParent: \"" + self.name_ + "\" cannot go under itself");
    return false;
  }
  if (!self.inWorld_) {
    Log::Error("Transform.SetParent: \"" + self.name_ + "\" is not in a scene");
    return false;
  }
  // The world pose and scene are read before detaching, because all of them depend on the old
  // parent chain.
  const Vector3 position = Position();
  const float rotation = Rotation();
  const Vector3 scale = LossyScale();
  Engine& engine = Engine::Current();
  const int sceneHandle = self.GetScene().Handle();
  auto owned = engine.TakeOwnership(self);
  if (!owned) return false;
  if (parent) {
    engine.AttachChild(std::move(owned), parent->GetGameObject());
  } else {
    // An object that becomes a root stays in the scene it was in; the active scene is used only
    // when that one is gone.
    detail::SceneData* scene = engine.FindScene(sceneHandle);
    engine.AttachRoot(std::move(owned), scene ? *scene : engine.ActiveScene());
  }
  if (worldPositionStays) {
    SetPosition(position);
    SetRotation(rotation);
    // World scale 6 under a parent of world scale 2 needs local scale 3.
    const Vector3 parentScale = parent ? parent->LossyScale() : Vector3::One();
    localScale_ = {SafeDivide(scale.x, parentScale.x), SafeDivide(scale.y, parentScale.y),
                   SafeDivide(scale.z, parentScale.z)};
  }
  return true;
}

// ---- Component ----

Component::~Component() = default;

Transform& Component::GetTransform() const { return owner_->GetTransform(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Under an inactive object only the flag changes; the engine is not called.
  if (!owner_ || !IsAlive() || !owner_->ActiveInHierarchy()) return;
  Engine& engine = Engine::Current();
  if (enabled) {
    engine.EnableComponent(*this);
  } else {
    engine.DisableComponent(*this);
  }
}

bool Component::IsActiveAndEnabled() const {
  return IsAlive() && enabled_ && owner_ && owner_->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(std::function<bool()> step) {
  return Engine::Current().StartRoutine(*this, std::move(step));
}

void Component::StopAllRoutines() { Engine::Current().StopRoutinesOf(*this); }

// ---- GameObject ----

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
  // Children first, so nothing outlives its parent's memory.
  children_.clear();
  components_.clear();
}

// The caller gets a non-owning pointer; the parent or the active scene owns the object.
GameObject* GameObject::Create(std::string name, Transform* parent) {
  Engine& engine = Engine::Current();
  auto owned = std::make_unique<GameObject>(std::move(name));
  GameObject* raw = owned.get();
  if (parent) {
    engine.AttachChild(std::move(owned), parent->GetGameObject());
  } else {
    engine.AttachRoot(std::move(owned), engine.ActiveScene());
  }
  return raw;
}

GameObject* GameObject::Find(std::string_view path) { return Engine::Current().FindObject(path); }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (!inWorld_ || !IsAlive()) return;
  // activeSelf_ is this object's own wish, while activeInHierarchy_ also depends on its ancestors.
  // A root counts as having an active parent.
  Engine::Current().RefreshActive(*this, parent_ ? parent_->activeInHierarchy_ : true);
}

// Only the root's sceneHandle_ is consulted, so moving a tree needs no update in its children.
Scene GameObject::GetScene() const {
  const GameObject* root = this;
  while (root->parent_) root = root->parent_;
  return Scene(root->sceneHandle_);
}

// Takes ownership even on failure: on a destroyed object the component is freed on return.
Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  if (!IsAlive()) {
    Log::Error("AddComponent: \"" + name_ + "\" is destroyed");
    return nullptr;
  }
  Component* raw = component.get();
  raw->owner_ = this;
  components_.push_back(std::move(component));
  if (activeInHierarchy_) {
    Engine& engine = Engine::Current();
    engine.WakeComponent(*raw);
    // Both flags are read after WakeComponent, so a component that was disabled, or whose object
    // was deactivated, during that call is not enabled.
    if (raw->enabled_ && activeInHierarchy_) engine.EnableComponent(*raw);
  }
  return raw;
}

// An empty path gives this object, and "a//b" equals "a/b". From a root, "../B" finds its sibling
// root B, but only when `roots` is given.
GameObject* GameObject::FindRelative(std::string_view path,
                                     const std::vector<std::unique_ptr<GameObject>>* roots) const {
  const GameObject* at = this;
  bool aboveRoots = false;  // after ".." from a root: choosing among `roots`
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (aboveRoots) return nullptr;
      // `at` becomes null above the roots; aboveRoots then keeps it from being dereferenced until
      // a root is chosen.
      at = at->parent_;
      if (!at && !roots) return nullptr;
      aboveRoots = !at;
      continue;
    }
    const auto& list = aboveRoots ? *roots : at->children_;
    const GameObject* next = nullptr;
    for (const auto& o : list) {
      // Destroyed objects may still be listed, so they are passed over; among equal names the
      // first living one wins.
      if (o->IsAlive() && o->name_ == part) {
        next = o.get();
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
    aboveRoots = false;
  }
  return aboveRoots ? nullptr : const_cast<GameObject*>(at);
}

void GameObject::VisitTree(bool includeInactive,
                           const std::function<bool(const GameObject&)>& visit) const {
  VisitTreeImpl(includeInactive, visit);
}

// False stops the entire walk. A skipped object returns true, so its subtree is left out but its
// siblings are still visited.
bool GameObject::VisitTreeImpl(bool includeInactive,
                               const std::function<bool(const GameObject&)>& visit) const {
  if (!IsAlive() || (!includeInactive && !activeInHierarchy_)) return true;
  if (!visit(*this)) return false;
  for (const auto& child : children_) {
    if (!child->VisitTreeImpl(includeInactive, visit)) return false;
  }
  return true;
}

}  // namespace tc::platform
