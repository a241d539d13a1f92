#pragma once

#include <cstdint>
#include <optional>

#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "runtime/AudioEvent.h"
#include "runtime/Timer.h"

namespace tc {

class FieldSettings;

// Turns the time left of a won timed level into score: the timer display counts down in
// quick steps, each step sends a spark from the timer to the head of the star bar, and the
// credited milliseconds become score when it arrives. A tap on the bonus notice speeds it up.
// Without a timer display (or a star bar) nothing can fly: each step's time is credited at
// once, so the level's completion never waits on a spark that cannot come.
class TimeBonusHandler : public FieldEventHandler<EvActivateTimeBonus> {
 public:
  AudioEvent soundTimeBonusTileAdded;
  // The current step, or none.
  std::optional<Timer> timerOrNull;
  int64_t levelTimeLimit = 0;
  float levelTimeBonusCoef = 1.f;
  float creditedTimePerEmissionInMS = 0.f;
  int64_t bonusTimeLeft = 0;

  void OnEvent(const EvActivateTimeBonus& ev) override;
  void Dispose() override;

  void Serialize(platform::Archive& a) override;

 private:
  void StartTimeBonusTimer();
  void OnStepComplete();
  void SendSpark(int64_t credited, bool last);
  void OnSparkArrived(int64_t credited, bool last);
  void OnSpeedUpBonusEffect(const EvSpeedUpBonusEffect& ev);
  const FieldSettings& Settings() const;
};

}  // namespace tc
