#pragma once

#include <string>

#include "platform/engine/Archive.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/WeakRef.h"

namespace tc::platform {

// A setting naming another object: a path relative to the component's own object ("Content",
// "../Fader"; "." is the object itself), or from a scene root when it starts with "/". Found
// on first use and again whenever the object found is gone.
class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  bool Empty() const { return path_.empty() && !object_; }
  // Points the reference at an object made in code.
  void Set(GameObject* object);

  GameObject* Resolve(const Component& from) const;
  template <class T>
  T* Get(const Component& from) const {
    GameObject* o = Resolve(from);
    return o ? o->GetComponent<T>() : nullptr;
  }

  void ReadFrom(const Json& j, const ReadSite& site);
  void WriteTo(Json& j) const { j = path_; }

 private:
  std::string path_;
  mutable WeakRef<GameObject> object_;
  bool fixed_ = false;  // set in code: never looked up by path
};

}  // namespace tc::platform
