/*
 * Keeps an object's cell, its place under the level object and its box in step, with or without an
 * engine transform. Init stores the cell and sets the position through the virtual
 * ComputeLocalPosition; ComputeCellCord goes the other way. Until Awake fetches the transform,
 * place and scale live in the object's own fields, and afterwards the accessors use the transform
 * alone.
 */
#include "gameplay/field/FieldObject.h"

#include "gameplay/field/Field.h"
#include "runtime/ValueJson.h"

namespace tc {

using platform::Vector3;

void FieldObject::Awake() {
  transform_ = &GetTransform();
  // Placed before the object woke: the transform takes over the place.
  if (placed_) {
    // The scale goes over too, so the transform's own scale is replaced, by 1 unless SetLocalScale
    // was called before.
    transform_->SetLocalPosition(localPosition_);
    transform_->SetLocalScale(localScale_);
  }
}

Vector3 FieldObject::LocalPosition() const {
  return transform_ ? transform_->LocalPosition() : localPosition_;
}

void FieldObject::SetLocalPosition(const Vector3& p) {
  if (transform_) {
    transform_->SetLocalPosition(p);
  } else {
    localPosition_ = p;
  }
}

Vector3 FieldObject::LocalScale() const {
  return transform_ ? transform_->LocalScale() : localScale_;
}

void FieldObject::SetLocalScale(const Vector3& s) {
  if (transform_) {
    transform_->SetLocalScale(s);
  } else {
    localScale_ = s;
  }
}

void FieldObject::SafeDestroyTrajectory() {
  if (!trajectoryOrNull) return;
  // Taken out first: a movement may be stopped from inside its own callback, which it allows.
  std::unique_ptr<TrajectoryBase> stopped = std::move(trajectoryOrNull);
  stopped->Dispose();
}

AxisBox FieldObject::Bounds(bool real) const {
  if (!HasTransform()) return localBounds;
  const bool moving = !real && trajectoryOrNull;
  const Vector3 p = moving ? trajectoryOrNull->Destination() : LocalPosition();
  const Vector3 s = moving ? trajectoryOrNull->TargetScale() : LocalScale();
  AxisBox box{
      localBounds.center + p,
      {localBounds.extents.x * s.x, localBounds.extents.y * s.y, localBounds.extents.z * s.z}};
  // The centre goes through the parent's whole transform but the extents take only its scale, so
  // the box stays axis-aligned.
  if (const platform::Transform* parent = transform_ ? transform_->Parent() : parentOrNull_) {
    const Vector3 ps = parent->LossyScale();
    box.center = parent->TransformPoint(box.center);
    box.extents = {box.extents.x * ps.x, box.extents.y * ps.y, box.extents.z * ps.z};
  }
  return box;
}

// The cell is stored first because the position is computed from it.
void FieldObject::Init(const VectorInt3& cell) {
  placed_ = true;
  CellCoord = cell;
  SetupWorldPosition();
}

void FieldObject::Serialize(platform::Archive& a) {
  a.Field("CellCoord", CellCoord).Field("localBounds", localBounds);
}

// With centre (1, 1) and extents (1, 1) the shift is (2, 0): for a cell point at (10, 5) the
// object stands at (8, 5), and its box ends at x=10 and starts at y=5.
Vector3 FieldObject::GetCoordShift() const {
  return {localBounds.center.x + localBounds.extents.x,
          localBounds.center.y - localBounds.extents.y, localBounds.center.z};
}

Vector3 FieldObject::ComputeLocalPosition() const {
  const Vector3 p = Field::ToLocalCoord(CellCoord);
  const Vector3 shift = GetCoordShift();
  return {p.x - shift.x, p.y - shift.y, p.z - shift.z};
}

// The current layer is passed in as well, so CellCoord.z must be set before the call.
VectorInt3 FieldObject::ComputeCellCord() const {
  const Vector3 shift = GetCoordShift();
  return Field::ToCellCoord(LocalPosition() + shift, CellCoord.z);
}

void FieldObject::SetupWorldPosition() { SetLocalPosition(ComputeLocalPosition()); }

void EmbeddedFieldObject::Serialize(platform::Archive& a) {
  FieldObject::Serialize(a);
  a.Field("size", size).Field("fixedZCoord", fixedZCoord);
}

// The depth kept is the one the object has at the time of the call.
Vector3 EmbeddedFieldObject::ComputeLocalPosition() const {
  Vector3 p = FieldObject::ComputeLocalPosition();
  if (fixedZCoord) p.z = LocalPosition().z;
  return p;
}

// No shift here or in ComputeLocalPosition: the origin itself sits on the cell's point. The two
// must change together to stay inverse.
VectorInt3 FieldBounds::ComputeCellCord() const {
  return Field::ToCellCoord(LocalPosition(), CellCoord.z);
}

Vector3 FieldBounds::ComputeLocalPosition() const {
  const Vector3 p = Field::ToLocalCoord(CellCoord);
  return {p.x, p.y, LocalPosition().z};
}

}  // namespace tc
