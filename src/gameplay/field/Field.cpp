#include "gameplay/field/Field.h"

#include "runtime/MathUtils.h"

namespace tc {

platform::Vector3 Field::ToLocalCoord(const VectorInt3& cell) {
  const float x = static_cast<float>(cell.x);
  const float y = static_cast<float>(cell.y);
  const float z = static_cast<float>(cell.z);
  return {cellWorldShift.x * x + layerShift.x * z, cellWorldShift.y * y + layerShift.y * z,
          worldShiftZ.x * x + worldShiftZ.y * y + worldShiftZ.z * z};
}

VectorInt3 Field::ToCellCoord(const platform::Vector3& position, int layer) {
  const float z = static_cast<float>(layer);
  return {MathUtils::RoundToInt((position.x - layerShift.x * z) / cellWorldShift.x),
          MathUtils::RoundToInt((position.y - layerShift.y * z) / cellWorldShift.y), layer};
}

Size3 Field::LocalSizeOf(const VectorInt3& maxCellCoord) {
  return {cellWorldSize.width * static_cast<float>(maxCellCoord.x),
          cellWorldSize.height * static_cast<float>(maxCellCoord.y),
          cellWorldSize.depth * static_cast<float>(maxCellCoord.z)};
}

}  // namespace tc
