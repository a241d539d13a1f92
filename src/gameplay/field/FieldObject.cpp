#include "gameplay/field/FieldObject.h"

#include "gameplay/field/Field.h"

namespace tc {

using platform::Vector3;

AxisBox FieldObject::Bounds(bool /*real*/) const {
  if (!hasTransform_) return localBounds;
  const Vector3 p = localPosition_;
  const Vector3 s = localScale_;
  return {{localBounds.center.x + p.x, localBounds.center.y + p.y, localBounds.center.z + p.z},
          {localBounds.extents.x * s.x, localBounds.extents.y * s.y, localBounds.extents.z * s.z}};
}

void FieldObject::Init(const VectorInt3& cell) {
  hasTransform_ = true;
  CellCoord = cell;
  SetupWorldPosition();
}

Vector3 FieldObject::GetCoordShift() const {
  return {localBounds.center.x + localBounds.extents.x,
          localBounds.center.y - localBounds.extents.y, localBounds.center.z};
}

Vector3 FieldObject::ComputeLocalPosition() const {
  const Vector3 p = Field::ToLocalCoord(CellCoord);
  const Vector3 shift = GetCoordShift();
  return {p.x - shift.x, p.y - shift.y, p.z - shift.z};
}

VectorInt3 FieldObject::ComputeCellCord() const {
  const Vector3 shift = GetCoordShift();
  const Vector3 p{localPosition_.x + shift.x, localPosition_.y + shift.y,
                  localPosition_.z + shift.z};
  return Field::ToCellCoord(p, CellCoord.z);
}

void FieldObject::SetupWorldPosition() { localPosition_ = ComputeLocalPosition(); }

Vector3 EmbeddedFieldObject::ComputeLocalPosition() const {
  Vector3 p = FieldObject::ComputeLocalPosition();
  if (fixedZCoord) p.z = LocalPosition().z;
  return p;
}

VectorInt3 FieldBounds::ComputeCellCord() const {
  return Field::ToCellCoord(LocalPosition(), CellCoord.z);
}

Vector3 FieldBounds::ComputeLocalPosition() const {
  const Vector3 p = Field::ToLocalCoord(CellCoord);
  return {p.x, p.y, LocalPosition().z};
}

}  // namespace tc
