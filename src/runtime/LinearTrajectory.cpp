/*
 * Places the transform by clamped, eased position progress, then passes the raw progress on for
 * scaling.
 */
#include "runtime/LinearTrajectory.h"

#include <algorithm>

namespace tc {

void LinearTrajectory::Animate(float progress) {
  if (!Movable()) return;
  const float p = std::clamp(GetPositionProgress(progress), 0.f, 1.f);
  MovedTransform().SetLocalPosition(Lerp(Start(), Destination(), p));
  PlaceScale(progress);
}

}  // namespace tc
