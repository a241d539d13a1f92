#pragma once

#include "platform/engine/Vector.h"
#include "runtime/Size3.h"
#include "runtime/VectorInt3.h"

namespace tc {

// Where the cells of the field lie in the level object's space. A cell is half a tile; each
// higher layer is drawn a little to the left and up, and smaller local z is drawn in front,
// so higher layers and, within a layer, tiles further right and down cover their neighbours.
class Field {
 public:
  static constexpr Size3 cellWorldSize{0.57f, 0.87f, 0.f};
  static constexpr platform::Vector2 cellWorldShift{0.57f, -0.87f};
  static constexpr platform::Vector2 layerShift{-0.18f, 0.2f};
  static constexpr platform::Vector3 worldShiftZ{-0.1f, -0.1f, -0.5f};

  static platform::Vector3 ToLocalCoord(const VectorInt3& cell);
  // The nearest cell of a layer; exact halves go to the even neighbour.
  static VectorInt3 ToCellCoord(const platform::Vector3& position, int layer);
  // The field's extent for a grid whose largest cell is maxCellCoord.
  static Size3 LocalSizeOf(const VectorInt3& maxCellCoord);
};

}  // namespace tc
