#include "services/FacebookConnectRewardWindow.h"

#include "platform/engine/Archive.h"
#include "runtime/GlobalCache.h"
#include "services/FacebookEvents.h"
#include "ui/windows/ConsumableBarView.h"

namespace tc {

void FacebookConnectRewardWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("transformEffectTime", transformEffectTime);
}

void FacebookConnectRewardWindow::CollectRewardAndClose() {
  if (flightOrNull_) return;
  SyncCoinsPanelFind bar;
  if (!EventManager::SyncBroadcast(bar).view) {
    Close();
    return;
  }
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, true});
  EventManager::Broadcast(EvToggleMode{Mode::ButtonBackLocked, true});
  flightOrNull_.emplace(TimerType::GameChoreographyGraphic, transformEffectTime, [this] {
    FinishFlight();
    Close();
  });
  EventManager::Broadcast(EvGrantRewardForFacebookConnect{TransactionType::RealWithLocalDelta});
}

void FacebookConnectRewardWindow::FinishFlight() {
  if (!flightOrNull_) return;
  flightOrNull_.reset();
  EventManager::Broadcast(EvGrantRewardForFacebookConnect{TransactionType::Local});
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});
  EventManager::Broadcast(EvToggleMode{Mode::ButtonBackLocked, false});
}

// A window gone before its flight ended still lets the balance catch up and the locks go.
void FacebookConnectRewardWindow::OnDestroy() {
  FinishFlight();
  Window::OnDestroy();
}

}  // namespace tc
