#pragma once

#include <memory>
#include <vector>

#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/TileOption.h"
#include "gameplay/level/MechanicControllerBase.h"
#include "gameplay/level/ObjectiveEvents.h"

namespace tc {

// One element of a collect panel as the objective sees it: the face that collects it.
struct PuzzleElemenState {
  std::shared_ptr<const TileOption> option;
  bool collected = false;
};

// The collect objectives: the panel's elements become extra tile faces; a matched pair of
// such a face collects its element (every element of that face with openAll), and the level
// is won once every element is collected and the last pair has left.
class PuzzleControllerBase : public MechanicControllerBase {
 public:
  bool openAllCorrespondingElementsOnMatch = false;
  std::vector<PuzzleElemenState> elementStates;

  // Builds the states from the panel's content, then listens.
  void Init(bool openAll);
  void Dispose() override;
  ObjectiveProgress Progress() const override;

  void OnSyncPuzzleTileOptions(SyncPuzzleTileOptions& request);
  void OnSyncContainsPuzzleTiles(SyncContainsPuzzleTiles& request);
  void CheckLevelCompletion();

 protected:
  virtual void SubscribeToEvents();
  virtual void UnsubscribeFromEvents();
};

class CollectPuzzleController : public PuzzleControllerBase {
 public:
  void OnTilesMatched(const EvTilesMatched& ev);

 protected:
  void SubscribeToEvents() override;
  void UnsubscribeFromEvents() override;
};

}  // namespace tc
