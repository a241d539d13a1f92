/*
 * Places the level object so that its tiles fill the view port, and grows or shifts it again as
 * tiles come and go. Activation stores the level and queues Init behind one EvUpdate; Init gathers
 * what counts for the extent and applies the first placement directly. Without a fixed frame it
 * also subscribes to tile events: matches start a delayed re-fit, added tiles cause one at once.
 * Both fits go through ComputeDesiredTransform, and the first has to come before the others
 * because it sets the scaleFactor they read. Life tokens guard the stored raw pointers, and Reset
 * drops everything tied to the level.
 */
#include "gameplay/field/FieldScaler.h"

#include <algorithm>
#include <cmath>

#include "gameplay/field/Field.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/Tile.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdWaitEvent.h"
#include "runtime/Ticks.h"
#include "runtime/Vector3Extensions.h"

namespace tc {

using platform::Vector3;

namespace {

float SquaredLength(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// The smallest box holding both.
AxisBox Enclose(const AxisBox& a, const AxisBox& b) {
  // Boxes are stored as centre and half size, so they are turned into corners first. On one axis,
  // centre 0 with extent 1 and centre 3 with extent 1 give corners -1 and 4, hence centre 1.5 and
  // extent 2.5.
  const Vector3 lo{std::min(a.center.x - a.extents.x, b.center.x - b.extents.x),
                   std::min(a.center.y - a.extents.y, b.center.y - b.extents.y),
                   std::min(a.center.z - a.extents.z, b.center.z - b.extents.z)};
  const Vector3 hi{std::max(a.center.x + a.extents.x, b.center.x + b.extents.x),
                   std::max(a.center.y + a.extents.y, b.center.y + b.extents.y),
                   std::max(a.center.z + a.extents.z, b.center.z + b.extents.z)};
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace

void FieldScaler::Serialize(platform::Archive& a) {
  a.Field("scaleMin", scaleMin)
      .Field("scaleMax", scaleMax)
      .Field("positionTrashhold", positionTrashhold)
      .Field("scaleTrashhold", scaleTrashhold)
      .Field("scaleDelayInMS", scaleDelayInMS)
      .Field("trajectoryParameters", trajectoryParameters)
      .Field("viewPort", viewPort);
}

void FieldScaler::OnEnable() {
  EventManager::Subscribe<&FieldScaler::OnFieldActivationStart>(this);
  EventManager::Subscribe<&FieldScaler::OnCompleteLevel>(this);
}

void FieldScaler::OnDisable() {
  EventManager::Unsubscribe<&FieldScaler::OnFieldActivationStart>(this);
  EventManager::Unsubscribe<&FieldScaler::OnCompleteLevel>(this);
  DisposeTrajectory();
}

void FieldScaler::OnDestroy() {
  StopListening();
  scaleTimerOrNull.reset();
  executor.Dispose();
}

// The tiles are captured together with their life tokens because Init runs only after a later
// EvUpdate, and a tile may be gone by then. Dead ones are filtered out just before Init sees them.
void FieldScaler::OnFieldActivationStart(const EvFieldActivationStarted& ev) {
  if (!ev.field || !ev.field->level) return;
  levelOrNull = ev.field->level;
  levelTransformOrNull = levelOrNull->TransformOrNull();
  levelLife_ = levelOrNull->Life();
  std::vector<Bound> tiles;
  for (Tile* t : ev.field->tiles) tiles.push_back({t, t->Life()});
  executor.AddCommand(std::make_unique<CmdWaitEvent<EvUpdate>>());
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this, tiles = std::move(tiles)] {
    std::vector<FieldObject*> alive;
    for (const Bound& b : tiles) {
      if (b.life.Alive()) alive.push_back(const_cast<FieldObject*>(b.object));
    }
    Init(alive);
  }));
}

void FieldScaler::Init(const std::vector<FieldObject*>& bounds) {
  if (!levelOrNull || !levelLife_.Alive()) return;
  // Searched afresh on each Init, so a frame from an earlier level cannot linger. The first
  // FieldBounds among the features wins.
  fieldBounds = nullptr;
  for (const auto& feature : levelOrNull->features) {
    if (auto* frame = dynamic_cast<FieldBounds*>(feature.get())) {
      fieldBounds = frame;
      break;
    }
  }
  boundsList_.clear();
  SyncFieldViewPort panel;
  // When nothing answers with a view port the override stays empty and ComputeDesiredTransform
  // falls back to the serialized viewPort.
  viewPortOverride_ = EventManager::SyncBroadcast(panel).viewPort;
  if (!fieldBounds) {
    for (FieldObject* b : bounds) boundsList_.push_back({b, b->Life()});
    for (const auto& feature : levelOrNull->features)
      boundsList_.push_back({feature.get(), feature->Life()});
    // The flag keeps a second Init from subscribing twice. A framed level never gets here, which
    // is why it is not re-fitted when tiles leave.
    if (!listening_) {
      listening_ = true;
      EventManager::Subscribe<&FieldScaler::OnTilesMatched>(this);
      EventManager::Subscribe<&FieldScaler::OnTilesAdded>(this);
      EventManager::Subscribe<&FieldScaler::OnTileClick>(this);
    }
  }
  // The first fit is set without a trajectory, and passing true also records scaleFactor for the
  // later ones.
  if (const auto placement = ComputeDesiredTransform(true)) {
    levelTransformOrNull->SetLocalPosition(placement->position);
    levelTransformOrNull->SetLocalScale(placement->scale);
  }
}

void FieldScaler::OnTilesMatched(const EvTilesMatched&) { ScheduleScale(); }

// New tiles join the list with their own tokens before Scale measures, so the fit already includes
// them and does not wait for the delay.
void FieldScaler::OnTilesAdded(const EvPairsAdded& ev) {
  for (const TilePair& pair : ev.pairs) {
    for (const Tile* t : {pair.Item1(), pair.Item2()}) boundsList_.push_back({t, t->Life()});
  }
  Scale();
}

void FieldScaler::OnTileClick(const EvTileClick&) {
  // A tap postpones a pending re-fit, so the field does not move under the player's finger.
  if (scaleTimerOrNull) ScheduleScale();
}

void FieldScaler::OnCompleteLevel(const EvCompleteLevel&) { Reset(); }

// Clearing the executor first drops an Init still waiting for its update, which would otherwise
// run for a level that is already finished.
void FieldScaler::Reset() {
  executor.ClearCommands();
  scaleTimerOrNull.reset();
  StopListening();
  levelOrNull = nullptr;
  levelTransformOrNull = nullptr;
  levelLife_ = {};
  fieldBounds = nullptr;
  boundsList_.clear();
  viewPortOverride_.reset();
  DisposeTrajectory();
}

void FieldScaler::StopListening() {
  if (!listening_) return;
  listening_ = false;
  EventManager::Unsubscribe<&FieldScaler::OnTilesMatched>(this);
  EventManager::Unsubscribe<&FieldScaler::OnTilesAdded>(this);
  EventManager::Unsubscribe<&FieldScaler::OnTileClick>(this);
}

// Dead and hidden objects are skipped, so the box shrinks as tiles leave. With nothing left the
// extents stay zero, and ComputeDesiredTransform then returns no placement.
AxisBox FieldScaler::GetLevelBounds() const {
  if (fieldBounds) return fieldBounds->Bounds(false);
  AxisBox box{};
  for (const Bound& b : boundsList_) {
    if (!b.life.Alive() || !b.object->Visible()) continue;
    const AxisBox next = b.object->Bounds(false);
    // The starting box is a point at the origin, not a real object. Replacing it instead of
    // enclosing it keeps the origin from stretching the result: one tile at x = 5 with extent 1
    // gives 4 to 6, not 0 to 6.
    box = SquaredLength(box.extents) < EPS ? next : Enclose(box, next);
  }
  return box;
}

// Averages the centres of the visible anchors and takes the direction from the box centre to that
// average. A fixed frame or a field without anchors gives None, which means a centred fit.
Direction FieldScaler::GetAnchorDirection(const Vector3& centre) const {
  if (fieldBounds) return Direction::None;
  Vector3 sum{};
  int count = 0;
  for (const Bound& b : boundsList_) {
    if (!b.life.Alive() || !b.object->Visible() || !b.object->IsAnchor()) continue;
    sum = sum + b.object->Bounds(false).center;
    ++count;
  }
  if (count == 0) return Direction::None;
  return Vector3Extensions::ToDirection(sum * (1.f / static_cast<float>(count)) - centre);
}

// Finds the factor o by which the current scale must be multiplied, and the position that puts a
// chosen point of the box on a chosen point of the view port. Bounds are measured at the present
// placement, so the result is relative to it.
std::optional<FieldScaler::Placement> FieldScaler::ComputeDesiredTransform(bool init) {
  const AxisBox box = GetLevelBounds();
  if (!levelTransformOrNull || !levelLife_.Alive()) return std::nullopt;
  float sx = box.extents.x * 2.f;
  float sy = box.extents.y * 2.f;
  if (sx <= 0.f || sy <= 0.f) return std::nullopt;

  const Direction dir = GetAnchorDirection(box.center);
  const ScreenArea& area = viewPortOverride_ ? *viewPortOverride_ : viewPort;
  float px = area.center.x;
  float py = area.center.y;
  float bx = box.center.x;
  float by = box.center.y;
  float vw = area.size.x;
  float vh = area.size.y;
  if (!init) {
    switch (dir) {
      case Direction::Left:
      case Direction::Right: {
        const bool left = dir == Direction::Left;
        // The anchored edge, not the box centre, is pinned to the spot the first fit gave it. With
        // width 9.6, centre 0 and scaleFactor 0.208, a left edge is held at about x = -2.
        px += (left ? -1.f : 1.f) * area.size.x * scaleFactor;
        bx = left ? box.center.x - box.extents.x : box.center.x + box.extents.x;
        by = 0.f;
        // The other axis is pinned at 0 rather than at the box centre, so the height grows to stay
        // symmetric around 0. A box from -2 to 4 has centre 1 and height 6, and counts as 8, that
        // is -4 to 4.
        sy += 2.f * std::abs(box.center.y);
        // Only the room from the pinned edge to the far side of the view port is usable: 9.6 *
        // (0.208 + 0.5) is about 6.8, the distance from -2 to 4.8.
        vw *= scaleFactor + 0.5f;
        break;
      }
      case Direction::Up:
      case Direction::Down: {
        const bool up = dir == Direction::Up;
        py += (up ? 1.f : -1.f) * area.size.y * scaleFactor;
        by = up ? box.center.y + box.extents.y : box.center.y - box.extents.y;
        bx = 0.f;
        sx += 2.f * std::abs(box.center.x);
        vh *= scaleFactor + 0.5f;
        break;
      }
      case Direction::None:
        break;
    }
  }

  const float currentScale = levelTransformOrNull->LocalScale().x;
  const float hx = vw / sx;
  const float hy = vh / sy;
  float o = std::min(hx, hy);
  // The limits apply to the final scale while o is relative, hence the division. At scale 1, a box
  // 12 wide in a 9.6 view gives 0.8, which scaleMin 0.9 raises to 0.9.
  if (currentScale > 0.f) {
    o = std::min(o, scaleMax / currentScale);
    // Applied last: when both bounds conflict the lower one holds.
    o = std::max(o, scaleMin / currentScale);
  }
  if (init) {
    switch (dir) {
      case Direction::Left:
      case Direction::Right:
        // Half the share of the view the fitted box takes up. A box 4 by 12.2 in a 9.6 by 12.2
        // view has hx 2.4 and o 1, so 1 / 2.4 * 0.5 is about 0.208. A box that fills the axis gets
        // 0.5, the view's edge.
        scaleFactor = hx > o ? o / hx * 0.5f : 0.5f;
        break;
      case Direction::Up:
      case Direction::Down:
        scaleFactor = hy > o ? o / hy * 0.5f : 0.5f;
        break;
      case Direction::None:
        scaleFactor = 0.5f;
        break;
    }
  }
  const Vector3 p = levelTransformOrNull->Position();
  const Vector3 s = levelTransformOrNull->LocalScale();
  // Scaling by o around the level's position moves the box point to position + o * (b - p).
  // Solving for that point to land on px, py gives this position.
  return Placement{{px - o * (bx - p.x), py - o * (by - p.y), 0.f}, s * o};
}

// Emplacing replaces a waiting timer, so the delay counts from the latest match or tap and a quick
// run of matches leads to one re-fit.
void FieldScaler::ScheduleScale() {
  scaleTimerOrNull.emplace(TimerType::GameChoreographyGraphic, scaleDelayInMS, [this] { Scale(); });
}

void FieldScaler::Scale() {
  scaleTimerOrNull.reset();
  if (!levelTransformOrNull || !levelLife_.Alive()) return;
  // A running move is stopped before measuring, so the new target is computed from where the level
  // stands now.
  DisposeTrajectory();
  const auto target = ComputeDesiredTransform(false);
  if (!target) return;
  const Vector3 position = levelTransformOrNull->LocalPosition();
  const Vector3 scale = levelTransformOrNull->LocalScale();
  // The lengths are compared squared, which saves the roots. With the default 0.2, a shift of 0.15
  // gives 0.0225 against 0.04 and is ignored, provided the scale change is small as well.
  if (SquaredLength(target->position - position) <= positionTrashhold * positionTrashhold &&
      SquaredLength(target->scale - scale) <= scaleTrashhold * scaleTrashhold)
    return;
  trajectoryOrNull = std::make_unique<LinearTrajectory>(
      TimerType::EngineGraphic, *levelTransformOrNull, target->position, target->scale,
      trajectoryParameters, [this] { DisposeTrajectory(); });
}

void FieldScaler::DisposeTrajectory() {
  if (!trajectoryOrNull) return;
  // The member is emptied before Dispose runs, so a nested call to this method finds nothing left
  // to stop.
  std::unique_ptr<LinearTrajectory> stopped = std::move(trajectoryOrNull);
  stopped->Dispose();
}

}  // namespace tc
