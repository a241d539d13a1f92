/*
 * Passes the unlimited-lives state on to the listeners of onUnlimitedLives for as long as the
 * component is enabled.
 */
#include "gameplay/profile/UnlimitedLivesHandler.h"

#include "gameplay/profile/ConsumableEvents.h"
#include "platform/engine/Archive.h"

namespace tc {

void UnlimitedLivesHandler::Serialize(platform::Archive& a) {
  a.Field("onUnlimitedLives", onUnlimitedLives).Field("paused", paused);
}

void UnlimitedLivesHandler::OnEnable() {
  EventManager::Subscribe<&UnlimitedLivesHandler::OnLifeTimerStarted>(this);
  // Events tell only of timers that start from now on, so a state already in force has to be asked
  // for.
  SyncUnlimitedLives unlimited;
  onUnlimitedLives.Invoke(EventManager::SyncBroadcast(unlimited).enabled);
}

void UnlimitedLivesHandler::OnDisable() {
  EventManager::Unsubscribe<&UnlimitedLivesHandler::OnLifeTimerStarted>(this);
}

void UnlimitedLivesHandler::OnLifeTimerStarted(const EvLifeTimerStarted& e) {
  onUnlimitedLives.Invoke(e.unlimitedLives);
}

}  // namespace tc
