/*
 * Connects the field's power-ups to the game configuration and the window system by installing
 * callbacks in PowerUpLink. The config reader copies the power-up values out of the current
 * configuration, and the window callbacks open or close windows through events. OpenAs carries the
 * ad and buy windows: it opens by id and returns the interface found on the window's object, or
 * null.
 */
#include "gameplay/level/PowerUpBridge.h"

#include "gameplay/field/PowerUpLink.h"
#include "gameplay/level/GameConfig.h"
#include "platform/engine/Log.h"
#include "ui/Window.h"

namespace tc {

namespace {

// Opens the window and hands out what the power-ups use of it; a window without it is closed
// again.
template <class Kind>
Kind* OpenAs(WindowID id) {
  SyncOpenWindow request;
  request.id = id;
  Window* window = EventManager::SyncBroadcast(request).window;
  // No window came back, so there is nothing to close; callers get the same null when the window
  // lacks the interface.
  if (!window) return nullptr;
  // The window itself or a component beside it serves.
  if (auto* kind = window->GetGameObject().GetComponent<Kind>()) return kind;
  platform::Log::Warning(Format("The {0} window cannot serve the power-ups", id));
  EventManager::Broadcast(EvCloseWindow{id});
  return nullptr;
}

}  // namespace

void InstallPowerUpLink() {
  // The controller is looked up inside the lambda, so each read sees the configuration current at
  // that moment and not the one at install time.
  PowerUpLink::SetConfigReader([] {
    const GameConfig& config = GameConfigController::Current().GetConfig();
    const PowerUpsConfig& p = config.powerUps;
    const RewardAdConfig& ads = config.rewardAdConfig;
    PowerUpsGameConfig out;
    out.timeBoostAmount = p.timeBoostAmount;
    out.comboBoostMultiplierAmount = p.comboBoostMultiplierAmount;
    out.gavelTimeStopDuration = p.gavelTimeStopDuration;
    out.timeStopDuration = p.timeStopDuration;
    out.lightningTimeStopDuration = p.lightningTimeStopDuration;
    out.shuffleTimeStopDuration = p.shuffleTimeStopDuration;
    out.lightningPairsCount = p.lightningPairsCount;
    out.hintDelay = p.hintDelay;
    // The video limits come from the reward ad section, unlike the amounts and durations above.
    out.powerupLightingVideoMaxCount = ads.powerupLightingVideoMaxCount;
    out.powerupLightingVideoDelayInSeconds = ads.powerupLightingVideoDelayInSeconds;
    out.powerupShuffleVideoMaxCount = ads.powerupShuffleVideoMaxCount;
    out.powerupShuffleVideoDelayInSeconds = ads.powerupShuffleVideoDelayInSeconds;
    out.powerupGravelVideoMaxCount = ads.powerupGravelVideoMaxCount;
    out.powerupGravelVideoDelayInSeconds = ads.powerupGravelVideoDelayInSeconds;
    out.powerupTimeStopVideoMaxCount = ads.powerupTimeStopVideoMaxCount;
    out.powerupTimeStopVideoDelayInSeconds = ads.powerupTimeStopVideoDelayInSeconds;
    return out;
  });
  PowerUpLink::Windows windows;
  windows.openAdPowerUp = [] { return OpenAs<IPowerUpAdWindow>(WindowID::AdPowerUpPopup); };
  windows.openBuyPowerUp = [] { return OpenAs<IBuyPowerUpWindow>(WindowID::BuyPowerUp); };
  // The link takes no interface from the gavel window, so this skips OpenAs and ignores the
  // answer.
  windows.openGavel = [] {
    SyncOpenWindow request;
    request.id = WindowID::Gavel;
    EventManager::SyncBroadcast(request);
  };
  windows.closeGavel = [] { EventManager::Broadcast(EvCloseWindow{WindowID::Gavel}); };
  PowerUpLink::SetWindows(std::move(windows));
}

}  // namespace tc
