#pragma once

#include <memory>

#include "platform/engine/Archive.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "runtime/SizeInt3.h"
#include "runtime/TrajectoryBase.h"
#include "runtime/VectorInt3.h"

namespace tc {

class Tile;

// An axis-aligned box: centre and half extents.
struct AxisBox {
  platform::Vector3 center;
  platform::Vector3 extents;

  void Serialize(platform::Archive& a) { a.Field("center", center).Field("extents", extents); }
  friend constexpr bool operator==(const AxisBox&, const AxisBox&) = default;
};

// What the field scaler fits to the screen.
class IVisibleBound {
 public:
  virtual ~IVisibleBound() = default;
  virtual bool Visible() const = 0;
  virtual bool IsAnchor() const = 0;
  virtual AxisBox Bounds(bool real) const = 0;
};

// Anything placed on the field grid. CellCoord is the maximum corner of the cells it covers:
// with size (w, h, d) it covers columns x-w+1..x, rows y-h+1..y and layers z-d+1..z.
// On an engine object it places that object's transform; made without one (tools, tests,
// benchmarks) it keeps its place itself.
class FieldObject : public platform::Component, public IVisibleBound {
 public:
  ~FieldObject() override = default;

  VectorInt3 CellCoord;
  // The object's visual box in its own space.
  AxisBox localBounds;
  // True from the moment the grid adds the object until it removes it.
  bool IsOnField = false;
  // The movement animating the object, or null.
  std::unique_ptr<TrajectoryBase> trajectoryOrNull;

  virtual SizeInt3 Size() const = 0;
  virtual SizeInt3 EdgeSize() const = 0;
  virtual SizeInt3 HorizontalEdgeSize() const = 0;

  bool Visible() const override { return IsOnField; }
  bool IsAnchor() const override { return false; }
  // With `real` false a moving object counts where its movement ends.
  AxisBox Bounds(bool real) const override;

  // Stops a running movement where it stands; its callback never comes.
  void SafeDestroyTrajectory();

  virtual void Init(const VectorInt3& cell);
  virtual VectorInt3 ComputeCellCord() const;
  virtual platform::Vector3 ComputeLocalPosition() const;

  // The right-bottom corner of the box goes on the cell's point.
  platform::Vector3 GetCoordShift() const;
  void SetupWorldPosition();

  // Where the object stands under the level object.
  platform::Vector3 LocalPosition() const;
  void SetLocalPosition(const platform::Vector3& p);
  platform::Vector3 LocalScale() const;
  void SetLocalScale(const platform::Vector3& s);
  // The engine transform; null for an object made without one.
  platform::Transform* TransformOrNull() const { return transform_; }
  // What an object made without a transform stands in (its level's object), so that its box
  // follows that object in the world.
  void SetParentTransform(platform::Transform* parent) { parentOrNull_ = parent; }
  bool HasTransform() const { return transform_ || placed_; }

  // The grid asks this on every cell it reads, so it is a plain field, not a cast.
  Tile* AsTile() const { return asTile_; }

  void Serialize(platform::Archive& a) override;

 protected:
  explicit FieldObject(Tile* asTile = nullptr) : asTile_(asTile) {}
  void Awake() override;
  void OnDisable() override { SafeDestroyTrajectory(); }

 private:
  Tile* asTile_;
  platform::Transform* transform_ = nullptr;
  platform::Transform* parentOrNull_ = nullptr;
  platform::Vector3 localPosition_;
  platform::Vector3 localScale_{1.f, 1.f, 1.f};
  bool placed_ = false;
};

// An authored item placed on the grid: it covers the tiles under it like a tile does, but
// never blocks a tile from the side.
class EmbeddedFieldObject : public FieldObject {
 public:
  SizeInt3 size;
  // Keep the authored drawing depth instead of the cell's.
  bool fixedZCoord = false;

  SizeInt3 Size() const override { return size; }
  SizeInt3 EdgeSize() const override { return {1, size.height, 1}; }
  SizeInt3 HorizontalEdgeSize() const override { return {size.width, 1, 1}; }
  platform::Vector3 ComputeLocalPosition() const override;
  void Serialize(platform::Archive& a) override;
};

// An item under the tiles, won when every cell over it is clear. It occupies no cell and
// blocks nothing; its authored size is its area.
class HiddenItem : public EmbeddedFieldObject {
 public:
  SizeInt3 Size() const override { return {0, 0, 0}; }
  SizeInt3 EdgeSize() const override { return {0, 0, 0}; }
  SizeInt3 HorizontalEdgeSize() const override { return {0, 0, 0}; }
};

// The frame a level may carry for the field scaler; it occupies no cell.
class FieldBounds : public FieldObject {
 public:
  SizeInt3 Size() const override { return {0, 0, 0}; }
  SizeInt3 EdgeSize() const override { return {0, 0, 0}; }
  SizeInt3 HorizontalEdgeSize() const override { return {0, 0, 0}; }
  VectorInt3 ComputeCellCord() const override;
  platform::Vector3 ComputeLocalPosition() const override;
};

}  // namespace tc
