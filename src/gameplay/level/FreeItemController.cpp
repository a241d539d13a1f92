/*
 * Slides clue items toward their targets and ends the level when the last one arrives. Field
 * activation gathers the items and the grid; after that, matched tiles, the end of field
 * choreography and each finished slide lead to TryMoveClueItem, which starts one move at most. A
 * move updates the grid and CellCoord at once and lets the picture catch up, so CellCoord means
 * the destination while an item is sliding. EvClueItemMoved closes the loop: it starts the next
 * move or, with all items at rest at their goals, completes the level.
 */
#include "gameplay/level/FreeItemController.h"

#include <algorithm>
#include <cstdlib>

#include "gameplay/field/Field.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/Level.h"
#include "gameplay/level/ClueItemsView.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Engine.h"
#include "runtime/CommandReaper.h"
#include "runtime/Choreography.h"
#include "runtime/GlobalCache.h"
#include "runtime/LogUtils.h"

namespace tc {

using platform::Vector3;

// A straight slide of a field object, with or without an engine transform of its own.
class ClueItem::Slide : public AnimableBase {
 public:
  // The start is read when the slide is built, so a slide that replaces another sets out from
  // wherever the item is at that moment.
  Slide(ClueItem& item, Vector3 destination, const TrajectoryParameters& parameters,
        std::function<void()> onComplete)
      : AnimableBase(TimerType::GameChoreographyGraphic, 0, parameters.duration,
                     std::move(onComplete)),
        item_(item),
        ease_(parameters.positionEase),
        start_(item.LocalPosition()),
        destination_(destination) {}

  Vector3 Destination() const { return destination_; }

 protected:
  void Animate(float progress) override {
    const EasingFunction::Function f = EasingFunction::GetEasingFunction(ease_);
    // Without an easing function the motion is linear. The clamp keeps an easing that overshoots
    // from carrying the item past its destination.
    const float p = std::clamp(f ? f(0.f, 1.f, progress) : progress, 0.f, 1.f);
    item_.SetLocalPosition(start_ + (destination_ - start_) * p);
  }

 private:
  ClueItem& item_;
  EasingFunction::Ease ease_;
  Vector3 start_;
  Vector3 destination_;
};

ClueItem::ClueItem() = default;

ClueItem::~ClueItem() {
  if (slideOrNull_) slideOrNull_->Dispose();
}

bool ClueItem::ResolveTarget(const LevelData& level) {
  // Cleared first, so a failed lookup leaves null and not an old target: the default index -1, an
  // index past the end, or a feature of another type.
  target = nullptr;
  if (targetIndex < 0 || static_cast<size_t>(targetIndex) >= level.features.size()) return false;
  target = dynamic_cast<ClueTarget*>(level.features[static_cast<size_t>(targetIndex)].get());
  return target != nullptr;
}

AxisBox ClueItem::Bounds(bool real) const {
  AxisBox box = EmbeddedFieldObject::Bounds(true);
  if (real || !slideOrNull_) return box;
  // Where the slide ends, moved like the box itself.
  const Vector3 shift = slideOrNull_->Destination() - LocalPosition();
  // The shift is in the parent's space and the box is not, so it is scaled: with a parent scale of
  // 2, a slide with 3 units left moves the center by 6.
  const Vector3 s = TransformOrNull() && TransformOrNull()->Parent()
                        ? TransformOrNull()->Parent()->LossyScale()
                        : Vector3::One();
  box.center = box.center + Vector3{shift.x * s.x, shift.y * s.y, shift.z * s.z};
  return box;
}

void ClueItem::MoveToCellCoord(const TrajectoryParameters& parameters) {
  const Vector3 destination = ComputeLocalPosition();
  if (SkipChoreographies()) {
    if (slideOrNull_) slideOrNull_->Dispose();
    slideOrNull_.reset();
    SetLocalPosition(destination);
    // No slide runs on this path, so EvClueItemMoved goes out before this method returns, and the
    // controller may start another move from inside the call.
    FinishMove(true);
    return;
  }
  if (!soundMovementStart.clip.Empty()) soundMovementStart.Play();
  if (slideOrNull_) slideOrNull_->Dispose();
  slideOrNull_ = std::make_unique<Slide>(*this, destination, parameters, [this] {
    RetireScope scope;
    FinishMove(false);
  });
}

void ClueItem::FinishMove(bool skipping) {
  if (!skipping) {
    if (!soundMovement.clip.Empty()) soundMovement.Play();
    // A slide may be freed inside its own completion.
    slideOrNull_.reset();
  }
  // The slide is gone by now on both paths, so Moving() is already false for listeners;
  // OnClueItemMoved needs that to see the last arrival.
  EventManager::Broadcast(EvClueItemMoved{this});
}

void FreeItemController::Init(const TrajectoryParameters& parameters) {
  clueItemMoveParameters = parameters;
  // The items and their targets are drawn with the level object they belong to.
  if (!GetComponent<ClueItemsView>()) {
    auto* view = GetGameObject().AddComponent<ClueItemsView>();
    view->SetSortingLayerName("Tiles");
    view->SetSortingOrder(1);
  }
  EventManager::Subscribe<&FreeItemController::OnFieldActivated>(this);
}

void FreeItemController::Dispose() {
  MechanicControllerBase::Dispose();
  clueItems.clear();
  hasItems = false;
  fieldGrid = nullptr;
  EventManager::Unsubscribe<&FreeItemController::OnFieldActivated>(this);
  Unsubscribe();
}

void FreeItemController::Unsubscribe() {
  EventManager::Unsubscribe<&FreeItemController::OnTilesMatched>(this);
  EventManager::Unsubscribe<&FreeItemController::OnModeChanged>(this);
  EventManager::Unsubscribe<&FreeItemController::OnClueItemMoved>(this);
}

ObjectiveProgress FreeItemController::Progress() const {
  ObjectiveProgress p;
  p.kind = ObjectiveProgress::Kind::FreeItem;
  p.total = static_cast<int32_t>(clueItems.size());
  for (const ClueItem* item : clueItems) {
    // CellCoord changes when a move starts, so an item already counts as done while it is still
    // sliding to its goal.
    if (IsClueItemFree(*item, item->CellCoord)) ++p.done;
  }
  return p;
}

void FreeItemController::OnFieldActivated(const EvFieldActivated& ev) {
  RetireScope scope;
  Level* level = ev.field ? ev.field->level : nullptr;
  if (!level) level = GetComponent<Level>();
  clueItems.clear();
  if (level) {
    for (const auto& feature : level->features) {
      if (auto* item = dynamic_cast<ClueItem*>(feature.get())) {
        if (!item->target) item->ResolveTarget(*level);
        clueItems.push_back(item);
      }
    }
    // Items found in the object tree must bring their target with them: only those from the
    // features are resolved by index.
    for (ClueItem* item : level->GetGameObject().GetComponentsInChildren<ClueItem>()) {
      clueItems.push_back(item);
    }
  }
  // An item without a target could never arrive; the level loader refuses such data.
  std::erase_if(clueItems, [](const ClueItem* item) { return item->target == nullptr; });
  hasItems = true;
  fieldGrid = level ? level->fieldGrid.get() : nullptr;
  EventManager::Subscribe<&FreeItemController::OnTilesMatched>(this);
  EventManager::Subscribe<&FreeItemController::OnModeChanged>(this);
  EventManager::Subscribe<&FreeItemController::OnClueItemMoved>(this);
  TryMoveClueItem();
}

void FreeItemController::OnTilesMatched(const EvTilesMatched&) {
  RetireScope scope;
  TryMoveClueItem();
}

void FreeItemController::OnModeChanged(const EvModeChanged& ev) {
  if (ev.mode != Mode::FieldChoreographyPlaying || ev.enabled) return;
  RetireScope scope;
  TryMoveClueItem();
}

bool FreeItemController::IsClueItemFree(const ClueItem& item, const VectorInt3& p) {
  if (!item.target) return false;
  const VectorInt3 t = item.target->CellCoord;
  const SizeInt3 size = item.Size();
  const SizeInt3 ts = item.target->Size();
  // Heights are compared first, so an item and a target of the same size can meet only side by
  // side, not one above the other. A target of width 2 at x=10 covers 9 and 10: an item arriving
  // from the left rests at x=8, and one of width 2 from the right rests at x=12, covering 11 and
  // 12.
  if (ts.height == size.height) {
    if (t.x >= p.x) return p == VectorInt3(t.x - ts.width, t.y, t.z);
    return VectorInt3(p.x - size.width, p.y, p.z) == t;
  }
  if (ts.width == size.width) {
    if (t.y >= p.y) return p == VectorInt3(t.x, t.y - ts.height, t.z);
    return VectorInt3(p.x, p.y - size.height, p.z) == t;
  }
  return p == t;
}

namespace {

VectorInt3 UnitStep(Direction d) {
  switch (d) {
    case Direction::Left:
      return {-1, 0, 0};
    case Direction::Right:
      return {1, 0, 0};
    case Direction::Up:
      return {0, 1, 0};
    case Direction::Down:
      return {0, -1, 0};
    default:
      LogUtils::LogError("Unknown direction " + ToString(d));
      return {0, 0, 0};
  }
}

}  // namespace

bool FreeItemController::LineIsFree(const ClueItem& item, const VectorInt3& p,
                                    Direction direction) const {
  if (!fieldGrid) return false;
  const SizeInt3 size = item.Size();
  // A cell coordinate names the highest x and y the item covers: with width 2 at x=5 it covers 4
  // and 5, so the strip to test is x=3 on the left and x=6 on the right. This checks a single
  // step, not the whole lane.
  switch (direction) {
    case Direction::Left:
      return fieldGrid->RectIsFree({p.x - size.width, p.y, p.z}, {1, size.height, 1});
    case Direction::Right:
      return fieldGrid->RectIsFree({p.x + 1, p.y, p.z}, {1, size.height, 1});
    case Direction::Up:
      return fieldGrid->RectIsFree({p.x, p.y + 1, p.z}, {size.width, 1, 1});
    case Direction::Down:
      return fieldGrid->RectIsFree({p.x, p.y - size.height, p.z}, {size.width, 1, 1});
    default:
      LogUtils::LogInfo("Unknown direction " + ToString(direction));
      return false;
  }
}

VectorInt3 FreeItemController::GetFreePosition(const ClueItem& item) const {
  VectorInt3 pos = item.CellCoord;
  if (!item.target) return pos;
  const VectorInt3 t = item.target->CellCoord;
  Direction lock = Direction::None;
  // Walks cell by cell along the axis with more distance left, vertical on a tie. For 1x1 objects
  // with the item at (0,0) and the target at (3,1), open cells give (1,0), (2,0), then (2,1), the
  // goal. If (0,1) is taken, the first step locks the walk to Right and it stops at (2,0); the
  // turn upward is left to the next move. Each step shortens the distance, so the loop ends.
  while (!IsClueItemFree(item, pos)) {
    const int32_t dx = t.x - pos.x;
    const int32_t dy = t.y - pos.y;
    Direction main = Direction::None;
    Direction side = Direction::None;
    if (dx != 0 || dy != 0) {
      if (std::abs(dx) > std::abs(dy)) {
        main = dx > 0 ? Direction::Right : Direction::Left;
        if (dy != 0) side = dy > 0 ? Direction::Up : Direction::Down;
      } else {
        main = dy <= 0 ? Direction::Down : Direction::Up;
        if (dx != 0) side = dx > 0 ? Direction::Right : Direction::Left;
      }
    }
    const VectorInt3 mainStep = UnitStep(main);
    // When the item is on the target's own cell but that is not its goal, main is None: LineIsFree
    // returns false and the loop breaks instead of spinning in place.
    const bool mainFree = LineIsFree(item, pos, main);
    bool sideFree = true;
    if (side != Direction::None) {
      sideFree = LineIsFree(item, pos, side);
      if (!mainFree) {
        if (!sideFree || (lock != Direction::None && lock != side)) break;
        pos = pos + UnitStep(side);
        lock = side;
        continue;
      }
    } else if (!mainFree) {
      break;
    }
    if (lock != Direction::None && lock != main) break;
    pos = pos + mainStep;
    // Passing a blocked side rules out a later turn in this move, because the slide is drawn as
    // one straight line from start to end.
    if (!sideFree) lock = main;
  }
  return pos;
}

void FreeItemController::TryMoveClueItem() {
  if (!hasItems || !fieldGrid) return;
  for (ClueItem* item : clueItems) {
    if (IsClueItemFree(*item, item->CellCoord)) continue;
    const VectorInt3 p = GetFreePosition(*item);
    if (p == item->CellCoord) continue;
    // The old cells are released while CellCoord still names them; the new ones are taken before
    // the slide starts, so no other item can be sent there.
    fieldGrid->RemoveFromCells(*item);
    item->CellCoord = p;
    fieldGrid->AddToCells(*item);
    item->MoveToCellCoord(clueItemMoveParameters);
    // With choreographies skipped, the call above may have re-entered this method or emptied
    // clueItems, so the loop must not go on.
    return;
  }
}

void FreeItemController::OnClueItemMoved(const EvClueItemMoved& ev) {
  if (!fieldGrid || !hasItems || !ev.clueItem) return;
  RetireScope scope;
  ClueItem& item = *ev.clueItem;
  // An item at its goal gives up its cells, which may open a lane for the items still on their
  // way.
  if (IsClueItemFree(item, item.CellCoord)) fieldGrid->RemoveFromCells(item);
  TryMoveClueItem();
  // The move above may have ended this level already, when choreographies are skipped.
  if (!hasItems) return;
  // An item on its way holds its destination's cells already: it has not arrived yet.
  if (!std::all_of(clueItems.begin(), clueItems.end(), [](const ClueItem* i) {
        return IsClueItemFree(*i, i->CellCoord) && !i->Moving();
      })) {
    return;
  }
  EventManager::Broadcast(EvLastMatchAnimationStarted{});
  WaitFieldChoreographyCompletion([] { ScheduleComplete(); });
}

}  // namespace tc
