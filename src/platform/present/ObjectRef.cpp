/*
 * Looks an object up by path when it is asked for and remembers it weakly, so one that has gone is
 * searched for again unless it was set in code.
 */
#include "platform/present/ObjectRef.h"

#include "platform/engine/Engine.h"

namespace tc::platform {

void ObjectRef::Set(GameObject* object) {
  object_ = WeakRef<GameObject>(object);
  fixed_ = object != nullptr;
  // Setting null drops the path too, leaving an empty reference.
  if (!object) path_.clear();
}

GameObject* ObjectRef::Resolve(const Component& from) const {
  if (GameObject* o = object_.Get()) return o;
  if (fixed_ || path_.empty()) return nullptr;
  GameObject* found = nullptr;
  if (path_.front() == '/') {
    if (Engine* engine = Engine::CurrentOrNull()) found = engine->FindObject(path_.substr(1));
  } else {
    found = from.GetGameObject().FindRelative(path_);
  }
  // A failed search stores null, so the next call tries again.
  object_ = WeakRef<GameObject>(found);
  return found;
}

void ObjectRef::ReadFrom(const Json& j, const ReadSite& site) {
  if (!j.is_string()) site.Fail("expected the path of an object");
  path_ = j.get<std::string>();
  object_.Reset();
  fixed_ = false;
}

}  // namespace tc::platform
