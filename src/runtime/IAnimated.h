#pragma once

namespace tc {

// A component that wants to hear when an animation of its object's animator has ended; the
// animator-state behaviours find it on the animator's object.
class IAnimated {
 public:
  virtual ~IAnimated() = default;
  virtual void OnAnimationComplete() = 0;
};

}  // namespace tc
