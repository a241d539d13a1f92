#pragma once

#include <cstdint>
#include <optional>

#include "runtime/Timer.h"
#include "ui/Window.h"

namespace tc {

// The connect reward: the collect button grants it for real at once and lets the shown
// balance catch up when the flight to the coins bar ends.
class FacebookConnectRewardWindow : public Window {
 public:
  int32_t transformEffectTime = 800;  // flight in milliseconds

  void CollectRewardAndClose();
  bool Collecting() const { return flightOrNull_.has_value(); }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnDestroy() override;

 private:
  void FinishFlight();

  std::optional<Timer> flightOrNull_;
};

}  // namespace tc
