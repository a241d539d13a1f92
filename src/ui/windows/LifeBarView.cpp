/*
 * Turns the player's lives into what the bar shows: whether the countdown is visible, whether
 * lives are unlimited, and the time text. A change in the window queue or a newly started life
 * timer makes UpdateState ask for everything again through synchronous broadcasts. A timer change
 * takes a shorter path and rewrites only the text, so visibility is not recomputed with it.
 */
#include "ui/windows/LifeBarView.h"

#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/Consumables.h"
#include "platform/engine/Archive.h"
#include "runtime/TimerUtils.h"

namespace tc {

LifeBarView::LifeBarView() { type = ConsumableType::Life; }

void LifeBarView::Serialize(platform::Archive& a) {
  ConsumableBarView::Serialize(a);
  a.Field("showTimer", showTimer).Field("unlimitedLives", unlimitedLives).Field("onTimer", onTimer);
}

// Each subscription has its counterpart in OnDisable, in reverse order; a handler added here must
// be added there too.
void LifeBarView::OnEnable() {
  EventManager::Subscribe<&LifeBarView::OnWindowsQueueStateChanged>(this);
  EventManager::Subscribe<&LifeBarView::OnLifeTimerChanged>(this);
  EventManager::Subscribe<&LifeBarView::OnLifeTimerStarted>(this);
  ConsumableBarView::OnEnable();
}

void LifeBarView::OnDisable() {
  ConsumableBarView::OnDisable();
  EventManager::Unsubscribe<&LifeBarView::OnLifeTimerStarted>(this);
  EventManager::Unsubscribe<&LifeBarView::OnLifeTimerChanged>(this);
  EventManager::Unsubscribe<&LifeBarView::OnWindowsQueueStateChanged>(this);
}

void LifeBarView::UpdateState() {
  SyncConsumable lives(ConsumableType::Life);
  EventManager::SyncBroadcast(lives);
  SyncConsumable extra(ConsumableType::MaxLife1);
  // The cap is the configured maximum plus the MaxLife1 count. With 5 and 1 it is 6, so 5 lives
  // with a localDetla of 0 still show the timer and 6 do not.
  const int32_t cap = GameConfigController::Current().GetConfig().maxLivesCount +
                      EventManager::SyncBroadcast(extra).count;
  SyncUnlimitedLives unlimited;
  const bool u = EventManager::SyncBroadcast(unlimited).enabled;
  SyncWindowsQueueState queue;
  const bool noWindow = EventManager::SyncBroadcast(queue).isEmpty;
  showTimer.Invoke(noWindow && (u || (cap > 0 && lives.count + lives.localDetla < cap)));
  unlimitedLives.Invoke(u);
  SyncLifeTimer timer;
  ShowTime(EventManager::SyncBroadcast(timer).timeLeft);
  ConsumableBarView::UpdateState();
}

void LifeBarView::OnWindowsQueueStateChanged(const EvWindowsQueueStateChanged&) { UpdateState(); }

void LifeBarView::OnLifeTimerStarted(const EvLifeTimerStarted&) { UpdateState(); }

void LifeBarView::OnLifeTimerChanged(const EvLifeTimerChanged& e) { ShowTime(e.timeLeft); }

// Without a running timer (none yet over the main menu, whose lives wait for the game) the
// countdown is blank rather than "0s".
void LifeBarView::ShowTime(int64_t timeLeftMs) {
  // Milliseconds are cut to whole seconds, so 61500 is formatted as 61.
  onTimer.Invoke(timeLeftMs > 0 ? TimerUtils::CreateTimeStringAdvanced(timeLeftMs / 1000, 3)
                                 : std::string());
}

}  // namespace tc
