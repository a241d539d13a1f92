/*
 * Passes the flag of each timer event heard while enabled straight to the scene; no copy is kept,
 * so an event missed while disabled is not replayed.
 */
#include "ui/windows/GameHUD.h"

#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Archive.h"

namespace tc {

void GameHUD::Serialize(platform::Archive& a) { a.Field("enableTimer", enableTimer); }

void GameHUD::OnEnable() { EventManager::Subscribe<&GameHUD::OnToggleGameTimerView>(this); }

void GameHUD::OnDisable() { EventManager::Unsubscribe<&GameHUD::OnToggleGameTimerView>(this); }

void GameHUD::OnToggleGameTimerView(const EvToggleGameTimerView& ev) { enableTimer.Invoke(ev.enabled); }

}  // namespace tc
