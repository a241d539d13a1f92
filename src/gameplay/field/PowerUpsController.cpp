/*
 * Turns a request to use a power-up into the matching game event and settles its cost. OnEvent
 * goes straight to UsePowerUp when there is stock or unlimited use; otherwise it stores the
 * request in sheduledEvent and opens the video or buy window. A finished video or a completed
 * purchase then replays that stored request. While a video is pending the game timer is stopped,
 * and EndVideo is the one place that starts it again.
 */
#include "gameplay/field/PowerUpsController.h"

#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/PowerUpLink.h"
#include "platform/engine/Log.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"

namespace tc {

void PowerUpsController::Serialize(platform::Archive& a) {
  a.Field("soundNoPowerUpAvailable", soundNoPowerUpAvailable);
}

void PowerUpsController::OnEvent(const EvUsePowerUp& ev) {
  SyncConsumable stock(ev.type);
  EventManager::SyncBroadcast(stock);
  SyncFeatureIsLocked infinite;
  infinite.type = Consumables::InfinitePowerups;
  EventManager::SyncBroadcast(infinite);
  // An unlocked InfinitePowerups feature lets the use pass with an empty stock and without
  // spending.
  const bool unlimited = !infinite.locked;
  if (stock.count > 0 || unlimited) {
    UsePowerUp(ev, unlimited);
    return;
  }
  if (!ev.showShop) return;
  // Stored before a window opens, because the video and purchase callbacks carry no request of
  // their own and read it from here.
  sheduledEvent = ev;
  if (!ev.isAdAvailable) {
    OpenShopPopup(ev);
    return;
  }
  const auto& open = PowerUpLink::GetWindows().openAdPowerUp;
  IPowerUpAdWindow* window = open ? open() : nullptr;
  if (!window) {
    platform::Log::Warning("Ad power up window not found");
    return;
  }
  window->Init(ev.type);
  window->AddForwardCloseListener([this, window, life = Life()] {
    if (!life.Alive()) return;
    window->RemoveCloseListeners();
    StartVideo();
  });
  window->AddBackwardCloseListener([this, window, life = Life()] {
    if (!life.Alive()) return;
    window->RemoveCloseListeners();
    OpenShopPopup(sheduledEvent);
  });
}

void PowerUpsController::StartVideo() {
  EventManager::Broadcast(EvToggleGameTimer{false, true});
  // The flag and both subscriptions are in place before the start is broadcast, so an outcome that
  // arrives during that broadcast is still handled.
  videoPending_ = true;
  EventManager::Subscribe<&PowerUpsController::OnAdRewardFinished>(this);
  EventManager::Subscribe<&PowerUpsController::OnAdRewardDismissed>(this);
  EvAdRewardStart start;
  start.location = EnumUtils::ConvertIdToSentence(PlayerDataUpdateLocation::InLevel);
  start.rewardType = EnumUtils::IdToSentence(Consumables::PowerUpName(sheduledEvent.type));
  // No video to show: neither result will come, so the wait ends here and the use is dropped.
  start.onRewardedFailed = [this, life = Life()] {
    if (life.Alive() && EndVideo()) sheduledEvent = EvUsePowerUp{};
  };
  EventManager::Broadcast(start);
}

// Returns true only for the first outcome of a video. Later calls find the flag cleared and do
// nothing, so the timer is not restarted twice and a reward is not applied twice.
bool PowerUpsController::EndVideo() {
  if (!videoPending_) return false;
  videoPending_ = false;
  EventManager::Unsubscribe<&PowerUpsController::OnAdRewardFinished>(this);
  EventManager::Unsubscribe<&PowerUpsController::OnAdRewardDismissed>(this);
  EventManager::Broadcast(EvToggleGameTimer{true, true});
  return true;
}

void PowerUpsController::OnAdRewardFinished(const EvAdRewardFinished&) {
  if (!EndVideo()) return;
  EventManager::Broadcast(EvPowerUpAdWatched{sheduledEvent.type});
  // The video paid for this use: nothing is spent.
  const EvUsePowerUp request = sheduledEvent;
  UsePowerUp(request, true);
}

void PowerUpsController::OnAdRewardDismissed(const EvAdRewardDismissed&) { EndVideo(); }

// Lightning, Shuffle, Gavel and TimeStop are requests that can be refused; a refusal returns
// before the executed notice and the spending. Highlight, TimeBoost and ComboBoost are plain
// broadcasts without an answer and count as carried out.
void PowerUpsController::UsePowerUp(const EvUsePowerUp& request, bool unlimited) {
  // Runs before the outcome is known, so the callback is also called for a power-up that is then
  // refused.
  if (request.onPowerUp) request.onPowerUp();
  const ConsumableType type = request.type;
  if (type == Consumables::Lightning) {
    SyncLightning lightning(MatchReason::Lightning);
    if (!EventManager::SyncBroadcast(lightning).executed) return;
  } else if (type == Consumables::Shuffle) {
    SyncShuffle shuffle(request.reason);
    if (!EventManager::SyncBroadcast(shuffle).executed) return;
  } else if (type == Consumables::Highlight) {
    EventManager::Broadcast(EvHighlightBlocked{true});
  } else if (type == Consumables::TimeBoost) {
    EventManager::Broadcast(
        EvRefillTimer{RefillTimerReason::PreLevelPowerUp, PowerUpLink::Config().timeBoostAmount});
  } else if (type == Consumables::ComboBoost) {
    EventManager::Broadcast(EvSetMinCombo{PowerUpLink::Config().comboBoostMultiplierAmount});
  } else if (type == Consumables::Gavel) {
    SyncGavel gavel;
    if (!EventManager::SyncBroadcast(gavel).executed) return;
  } else if (type == Consumables::TimeStop) {
    SyncTimeStop stop;
    if (!EventManager::SyncBroadcast(stop).executed) return;
  } else {
    LogUtils::LogError("Unknown power up type: " + Consumables::PowerUpName(type));
    return;
  }
  EventManager::Broadcast(EvPowerUpExecuted{type});
  if (unlimited) return;
  EvSpendConsumable spend;
  spend.type = type;
  spend.count = 1;
  spend.localDelta = 0;
  spend.info = TransactionInfo{PlayerDataUpdateReason::ItemUsed,
                               GetSpendingLocation(request.shopType), "", ""};
  spend.showNotEnoughWindow = true;
  EventManager::Broadcast(spend);
}

void PowerUpsController::OpenShopPopup(const EvUsePowerUp& request) {
  const auto& open = PowerUpLink::GetWindows().openBuyPowerUp;
  IBuyPowerUpWindow* window = open ? open() : nullptr;
  if (!window) {
    platform::Log::Warning("Buy power up window not found");
    return;
  }
  // Needed for callers that come here directly, without OnEvent having stored the request.
  sheduledEvent = request;
  window->SetPowerUp(request.type, request.shopType);
  window->AddTransactionCompleteListener([this, life = Life()] {
    if (!life.Alive()) return;
    const EvUsePowerUp scheduled = sheduledEvent;
    // Passing false spends one unit after a purchase, just as for a use from stock; the stock is
    // not asked for again.
    UsePowerUp(scheduled, false);
  });
  // Reached only when the window did open.
  soundNoPowerUpAvailable.Play();
}

PlayerDataUpdateLocation PowerUpsController::GetSpendingLocation(ShopType shopType) {
  return shopType == ShopType::OutOfMoves ? PlayerDataUpdateLocation::OutOfMovesScreen
                                          : PlayerDataUpdateLocation::InLevel;
}

}  // namespace tc
