#pragma once

#include <cstdint>

#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "ui/windows/ConsumableBarView.h"

namespace tc {

// The lives bar: the count as any bar, the countdown to the next life (or to the end of
// unlimited lives) and the unlimited mark. The countdown steps aside while a window is up.
class LifeBarView : public ConsumableBarView {
 public:
  BoolEvent showTimer;
  BoolEvent unlimitedLives;
  StringEvent onTimer;

  LifeBarView();

  void Serialize(platform::Archive& a) override;
  void UpdateState() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnWindowsQueueStateChanged(const EvWindowsQueueStateChanged& e);
  void OnLifeTimerChanged(const EvLifeTimerChanged& e);
  void OnLifeTimerStarted(const EvLifeTimerStarted& e);
  void ShowTime(int64_t timeLeftMs);
};

}  // namespace tc
