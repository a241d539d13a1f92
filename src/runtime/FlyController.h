#pragma once

#include <functional>
#include <memory>

#include "platform/engine/Component.h"
#include "runtime/TrajectoryBase.h"

namespace tc {

// Owns the flight of a throw-away effect object and destroys the object when it lands. The
// object lives exactly as long as its flight.
class FlyController : public platform::Component {
 public:
  // Adds a controller to `target` that owns `trajectory` (which must move `target`) and runs
  // `onComplete` once when it lands, just before the object is destroyed. A callback given to
  // the trajectory itself is dropped.
  static FlyController* AddFlyer(platform::GameObject& target,
                                 std::unique_ptr<TrajectoryBase> trajectory,
                                 std::function<void()> onComplete = nullptr);

  // Null once the flight ended.
  TrajectoryBase* TrajectoryOrNull() const { return trajectoryOrNull_.get(); }

 protected:
  // Destroyed by anything else: the flight stops and the callback never runs.
  void OnDestroy() override;

 private:
  void OnTrajectoryComplete();
  // Stops the flight and destroys the flown object.
  void Clear();

  std::unique_ptr<TrajectoryBase> trajectoryOrNull_;
  // A stopped flight is kept until this component goes: it may still be on the stack.
  std::unique_ptr<TrajectoryBase> finished_;
  std::function<void()> onCompleteOrNull_;
};

}  // namespace tc
