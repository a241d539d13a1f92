#pragma once

#include <functional>

#include "events/Liveness.h"
#include "platform/engine/Vector.h"
#include "runtime/TrajectoryParameters.h"

namespace tc {

// What a flow may ask of a tile of the field: fly it. The field's tile implements it; the
// runtime knows nothing else of tiles.
class ITileMover {
 public:
  virtual ~ITileMover() = default;

  // With `skipChoreographies` the tile drops any flight it has, takes its blocked look again
  // and calls `onMove` inside the call, without moving. Otherwise it flies along a Bézier
  // curve from where it stands through `mid` to `destination`, scaling to `targetScale`, on
  // the choreography graphic clock, and calls `onMove` (may be null) when it lands.
  virtual void MoveTo(bool skipChoreographies, platform::Vector3 mid,
                      platform::Vector3 destination, platform::Vector3 targetScale,
                      const TrajectoryParameters& trajectoryParameters,
                      std::function<void()> onMove) = 0;

  // Dead once the tile is destroyed; a move then finds nothing to fly. The field's tile
  // answers with its own life.
  virtual LifeToken MoverLife() const { return {}; }
};

}  // namespace tc
