#pragma once

#include "events/Liveness.h"

namespace tc::platform {

// A reference to an engine object that reads null once the object is destroyed, even before
// its memory goes away at the end of the frame.
template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* object) : object_(object), life_(object ? object->Life() : LifeToken()) {}  // NOLINT

  T* Get() const { return object_ && life_.Alive() ? object_ : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { *this = WeakRef(); }

 private:
  T* object_ = nullptr;
  LifeToken life_;
};

}  // namespace tc::platform
