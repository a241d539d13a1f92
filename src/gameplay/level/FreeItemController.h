#pragma once

#include <memory>
#include <vector>

#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldObject.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/level/MechanicControllerBase.h"
#include "gameplay/level/ObjectiveEvents.h"
#include "runtime/AnimableBase.h"
#include "runtime/AudioEvent.h"
#include "runtime/Direction.h"
#include "runtime/TrajectoryParameters.h"

namespace tc {

class FieldGrid;
struct LevelData;

// Where a clue item has to go. It sits on the grid like any embedded object, so items reach
// it by touching one of its sides.
class ClueTarget : public EmbeddedFieldObject {
 public:
  bool IsAnchor() const override { return true; }
};

// A clue item among the tiles: it slides along freed lanes toward its target.
class ClueItem : public EmbeddedFieldObject {
 public:
  // The target, found from `targetIndex` (its place among the level's features).
  ClueTarget* target = nullptr;
  int32_t targetIndex = -1;
  // What the item shows on its plate: one glyph.
  std::string glyph = "\U0001F50D";
  AudioEvent soundMovementStart;
  AudioEvent soundMovement;

  ClueItem();
  ~ClueItem() override;

  // Points `target` at the feature `targetIndex` names; false when that is no clue target.
  bool ResolveTarget(const LevelData& level);
  // Slides to where its cell coordinate now says; EvClueItemMoved at the end.
  void MoveToCellCoord(const TrajectoryParameters& parameters);
  bool Moving() const { return slideOrNull_ != nullptr; }
  // Moving, it counts where the slide ends.
  AxisBox Bounds(bool real) const override;

 private:
  class Slide;
  void FinishMove(bool skipping);

  std::unique_ptr<Slide> slideOrNull_;
};

// The free-item objective: every clue item that can get closer to its target slides there
// by itself, one at a time; the level is won when every item rests at its target.
class FreeItemController : public MechanicControllerBase {
 public:
  TrajectoryParameters clueItemMoveParameters;
  std::vector<ClueItem*> clueItems;
  FieldGrid* fieldGrid = nullptr;
  bool hasItems = false;

  void Init(const TrajectoryParameters& parameters);
  void Dispose() override;
  ObjectiveProgress Progress() const override;

  // At goal: touching the target's side when their heights or widths agree, on it otherwise.
  static bool IsClueItemFree(const ClueItem& item, const VectorInt3& position);
  bool LineIsFree(const ClueItem& item, const VectorInt3& position, Direction direction) const;
  // The farthest cell the item can slide to now.
  VectorInt3 GetFreePosition(const ClueItem& item) const;
  // Starts at most one move.
  void TryMoveClueItem();

  void OnFieldActivated(const EvFieldActivated& ev);
  void OnTilesMatched(const EvTilesMatched& ev);
  void OnModeChanged(const EvModeChanged& ev);
  void OnClueItemMoved(const EvClueItemMoved& ev);

 private:
  void Unsubscribe();
};

}  // namespace tc
