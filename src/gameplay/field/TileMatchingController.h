#pragma once

#include <list>
#include <memory>
#include <vector>

#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/ScreenArea.h"
#include "platform/engine/Vector.h"
#include "runtime/AudioEvent.h"
#include "runtime/Executor.h"
#include "runtime/TrajectoryParameters.h"

namespace tc {

class CmdParallel;
class Level;

// Takes a matched pair off the field, flies the two tiles to the match slots of the HUD,
// announces EvTilesMatched and lets the tiles disappear. Every match runs on an executor of
// its own, so quick matches overlap; the choreography lock holds one count per tile until
// that tile is destroyed.
class TileMatchingController : public FieldEventHandler<EvMatchTiles> {
 public:
  // Where the flown tile's box centre ends, in the tile's own units, from the slot's point.
  platform::Vector3 slotShift{-0.17f, 0.17f, 0.f};
  // Share of the slot the tile covers.
  float slotScale = 0.8f;
  // Slot 0 takes the first tile of the pair, slot 1 the second: side by side under the top
  // HUD, in front of the field.
  std::vector<ScreenArea> matchSlots{{{-0.75f, 5.85f, -5.f}, {1.2f, 1.8f}},
                                     {{0.75f, 5.85f, -5.f}, {1.2f, 1.8f}}};
  // The bend of the flight to slot 0 and to slot 1.
  std::vector<platform::Vector3> moveToMatchOffsets{{-6.f, 0.f, 0.f}, {6.f, 0.f, 0.f}};
  TrajectoryParameters moveToMatchParameters{750, EasingFunction::Ease::Linear,
                                             EasingFunction::Ease::Linear};
  AudioEvent soundTileMatching;
  AudioEvent soundRabbitTileMatching;

  void OnEvent(const EvMatchTiles& ev) override;
  void MoveTileToSlots(CmdParallel& group, Tile& tile, int slotIndex, bool skipChoreographies);
  void OnTilesMovedToSlots(const TilePair& pair);

  // Matches still running.
  size_t RunningMatches() const;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnDestroy() override;

 private:
  struct Match {
    std::unique_ptr<Executor> executor;
    bool done = false;
  };
  // Finished matches are set aside at the next match, when their executors are off the
  // stack, and serve again: a level's matches reuse a handful of executors.
  void ReapFinished();

  std::list<Match> matches_;
  std::list<Match> idle_;
};

// Removes a tile that a power-up took while it was still covered: as soon as nothing lies on
// it, it leaves the grid under the choreography lock.
class TileRemover : public platform::Component {
 public:
  Tile* tile = nullptr;
  Level* level = nullptr;

  // Adds a remover to the tile's object; null for a tile without one.
  static TileRemover* Attach(Tile& tile, Level& level);
  void Init(Tile& tile, Level& level);
  void OnTileTopOverlappedChanged(bool topOverlapped);

 protected:
  void OnDestroy() override;

 private:
  int listener_ = 0;
  LifeToken tileLife_;
};

}  // namespace tc
