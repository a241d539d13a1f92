/*
 * Turns a time-stop request into a run of the helper's timer and reports that run as cooldown
 * events: start, progress and completion. The helper holds the only state, so a cooldown query is
 * answered straight from it.
 */
#include "gameplay/field/TimeStopHandler.h"

#include "gameplay/field/PowerUpLink.h"
#include "gameplay/field/PowerUpVideoCounters.h"
#include "runtime/TimerInfo.h"

namespace tc {

void TimeStopHandler::SubscribeToEvents(Field& f) {
  FieldEventHandler::SubscribeToEvents(f);
  EventManager::Subscribe<&TimeStopHandler::OnSyncPowerUpCooldown>(this);
  EventManager::Subscribe<&TimeStopHandler::OnPowerUpAd>(this);
}

void TimeStopHandler::UnsubscribeFromEvents() {
  FieldEventHandler::UnsubscribeFromEvents();
  EventManager::Unsubscribe<&TimeStopHandler::OnSyncPowerUpCooldown>(this);
  EventManager::Unsubscribe<&TimeStopHandler::OnPowerUpAd>(this);
  // Lets the clock run again at once if a stop is still active, instead of waiting for the
  // helper's destructor.
  timeStopHelper.Complete();
}

void TimeStopHandler::OnEvent(SyncTimeStop& request) {
  // A request during a running stop starts the full duration again and broadcasts another cooldown
  // start.
  timeStopHelper.Start(
      PowerUpLink::Config().timeStopDuration,
      [] { EventManager::Broadcast(EvPowerUpCooldownComplete{Consumables::TimeStop}); },
      [](TimerInfo& info) {
        EventManager::Broadcast(
            EvPowerUpCooldownProgress{Consumables::TimeStop, info.InverseProgress()});
      });
  request.executed = true;
  EventManager::Broadcast(EvPowerUpCooldownStart{Consumables::TimeStop});
}

void TimeStopHandler::OnSyncPowerUpCooldown(SyncPowerUpCooldown& request) {
  // Requests for other power-ups are left untouched, so this handler does not overwrite another's
  // answer.
  if (request.powerUpType != Consumables::TimeStop) return;
  request.cooldown = timeStopHelper.Started();
  request.progress = timeStopHelper.InverseProgress();
}

void TimeStopHandler::OnPowerUpAd(EvPowerUpAd& request) {
  PowerUpVideoCounters::For(Consumables::TimeStop).Answer(request);
}

}  // namespace tc
