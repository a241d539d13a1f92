#pragma once

#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/field/TimeStopHelper.h"

namespace tc {

class Tile;

// The gavel: raised by its request (a hint window, the clock stopped for a few seconds, normal
// selection suspended), it comes down on the next tapped tile that nothing lies on and smashes
// it together with a partner of the same symbol, free or not.
class GavelHandler : public FieldEventHandler<SyncGavel> {
 public:
  void SubscribeToEvents(Field& field) override;
  void UnsubscribeFromEvents() override;
  void OnEvent(SyncGavel& request) override;

  // Lowers a raised gavel; nothing otherwise.
  void Deactivate();

  TimeStopHelper timeStopHelper;
  // Raised and waiting for a tap.
  bool gavelActive = false;

 private:
  void OnTileClick(const EvTileClick& ev);
  void OnStartLevelCompletion(const EvStartLevelCompletion& ev);
  void OnPowerUpAd(EvPowerUpAd& request);
  void Execute(Tile& first, Tile& partner);
};

}  // namespace tc
