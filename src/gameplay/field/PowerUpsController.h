#pragma once

#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/PowerUpEvents.h"
#include "runtime/AudioEvent.h"

namespace tc {

// Every use of a power-up in a level comes here: the stock is checked, an empty stock offers a
// rewarded video or the buy window, the power-up is carried out, and one unit is spent only
// when it took effect.
class PowerUpsController : public FieldEventHandler<EvUsePowerUp> {
 public:
  AudioEvent soundNoPowerUpAvailable;
  // The use waiting for a rewarded video or a purchase.
  EvUsePowerUp sheduledEvent;

  void OnEvent(const EvUsePowerUp& ev) override;

  // Carries the power-up out and, unless unlimited, spends one unit once it took effect.
  void UsePowerUp(const EvUsePowerUp& request, bool unlimited);
  void OpenShopPopup(const EvUsePowerUp& request);
  static PlayerDataUpdateLocation GetSpendingLocation(ShopType shopType);

  // A rewarded video was asked for and has not ended yet.
  bool VideoPending() const { return videoPending_; }

  void Serialize(platform::Archive& a) override;

 private:
  void StartVideo();
  // The video is over, one way or the other: the clocks run again, once.
  bool EndVideo();
  void OnAdRewardFinished(const EvAdRewardFinished& ev);
  void OnAdRewardDismissed(const EvAdRewardDismissed& ev);

  bool videoPending_ = false;
};

}  // namespace tc
