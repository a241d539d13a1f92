#pragma once

#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/field/TimeStopHelper.h"

namespace tc {

// The time-stop power-up: the level clock stands still for a few seconds while its button
// shows the time left of the stop.
class TimeStopHandler : public FieldEventHandler<SyncTimeStop> {
 public:
  void SubscribeToEvents(Field& field) override;
  // A running stop ends without its cooldown-complete signal.
  void UnsubscribeFromEvents() override;
  void OnEvent(SyncTimeStop& request) override;

  TimeStopHelper timeStopHelper;

 private:
  void OnSyncPowerUpCooldown(SyncPowerUpCooldown& request);
  void OnPowerUpAd(EvPowerUpAd& request);
};

}  // namespace tc
