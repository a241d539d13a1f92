#pragma once

#include "platform/engine/Component.h"

namespace tc {

// Keeps its object across scene loads, unless an object of the same name already kept by a
// Singleton exists: then the newcomer destroys its own object. Of two same-named ones that
// arrive in one load the first to wake is kept.
class Singleton : public platform::Component {
 public:
  bool Kept() const { return kept_; }

 protected:
  void Awake() override;

 private:
  bool kept_ = false;
};

}  // namespace tc
