#pragma once

#include <span>
#include <vector>

#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "runtime/GlobalCache.h"

namespace tc {

class Tile;

// Decides, each time the field comes to rest after a choreography, whether the level can go
// on: an empty field is reported, fewer than two free tiles call for the automatic lightning
// (and, when none strikes, mean the level is out of moves), and free tiles that share no
// symbol mean out of moves.
class FieldChecker : public FieldEventHandler<EvModeChanged> {
 public:
  // Checks run only while set: from the subscription for a level until the field was found
  // empty or the level started to complete.
  bool AllowCheck = false;

  void SubscribeToEvents(Field& field) override;
  void UnsubscribeFromEvents() override;
  void OnEvent(const EvModeChanged& ev) override;

  void CheckFieldStatus();
  bool IsOutOfMoves() const;
  bool IsOutMoves(std::span<Tile* const> tiles) const;

 private:
  void OnStartLevelCompletion(const EvStartLevelCompletion& ev);
  void OnSyncIsOutMovesState(SyncIsOutMovesState& request);

  std::vector<Tile*> available_;
};

}  // namespace tc
