/*
 * Moves the object along its curve by eased progress; PlaceScale receives the raw progress.
 */
#include "runtime/BezierTrajectory.h"

namespace tc {

void BezierTrajectory::Animate(float progress) {
  if (!Movable()) return;
  const float t = GetPositionProgress(progress);
  MovedTransform().SetLocalPosition(Bezier2(Start(), mid_, Destination(), t));
  PlaceScale(progress);
}

}  // namespace tc
