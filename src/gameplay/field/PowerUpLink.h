#pragma once

#include <cstdint>
#include <functional>

#include "gameplay/field/ConsumableEvents.h"

namespace tc {

// What the power-ups read of the game configuration (seconds unless named otherwise).
struct PowerUpsGameConfig {
  int32_t timeBoostAmount = 60;
  int32_t comboBoostMultiplierAmount = 2;
  int32_t gavelTimeStopDuration = 3;
  int32_t timeStopDuration = 10;
  int32_t lightningTimeStopDuration = 3;
  int32_t shuffleTimeStopDuration = 3;
  int32_t lightningPairsCount = 5;
  int32_t hintDelay = 8;

  // Rewarded videos per power-up: at most MaxCount in a window of DelayInSeconds.
  int32_t powerupLightingVideoMaxCount = 3;
  int32_t powerupLightingVideoDelayInSeconds = 86400;
  int32_t powerupShuffleVideoMaxCount = 3;
  int32_t powerupShuffleVideoDelayInSeconds = 86400;
  int32_t powerupGravelVideoMaxCount = 3;
  int32_t powerupGravelVideoDelayInSeconds = 86400;
  int32_t powerupTimeStopVideoMaxCount = 3;
  int32_t powerupTimeStopVideoDelayInSeconds = 86400;
};

// The video offer window of a power-up as the controller uses it: it closes forward (watch
// the video) or backward (go to the buy window).
class IPowerUpAdWindow {
 public:
  virtual ~IPowerUpAdWindow() = default;
  virtual void Init(ConsumableType powerUpType) = 0;
  virtual void AddForwardCloseListener(std::function<void()> listener) = 0;
  virtual void AddBackwardCloseListener(std::function<void()> listener) = 0;
  virtual void RemoveCloseListeners() = 0;
};

// The buy window of a power-up: its purchase controller reports a completed transaction.
class IBuyPowerUpWindow {
 public:
  virtual ~IBuyPowerUpWindow() = default;
  virtual void SetPowerUp(ConsumableType powerUpType, ShopType shopType) = 0;
  virtual void AddTransactionCompleteListener(std::function<void()> listener) = 0;
};

// What the power-ups need of level play and the interface but cannot name from here: the
// configuration in force and the windows they open. Level play installs the readers when it
// registers its components; until then the defaults are read and no window opens.
class PowerUpLink {
 public:
  struct Windows {
    // Each opens its window and returns it; null when none opens.
    std::function<IPowerUpAdWindow*()> openAdPowerUp;
    std::function<IBuyPowerUpWindow*()> openBuyPowerUp;
    // The gavel's hint window.
    std::function<void()> openGavel;
    std::function<void()> closeGavel;
  };

  static void SetConfigReader(std::function<PowerUpsGameConfig()> reader) {
    ConfigReader() = std::move(reader);
  }
  static PowerUpsGameConfig Config() {
    const auto& reader = ConfigReader();
    return reader ? reader() : PowerUpsGameConfig{};
  }
  static void SetWindows(Windows windows) { WindowsHooks() = std::move(windows); }
  static const Windows& GetWindows() { return WindowsHooks(); }

  // Forgets what was installed (tests).
  static void Reset() {
    ConfigReader() = nullptr;
    WindowsHooks() = {};
  }

 private:
  static std::function<PowerUpsGameConfig()>& ConfigReader() {
    static std::function<PowerUpsGameConfig()> reader;
    return reader;
  }
  static Windows& WindowsHooks() {
    static Windows windows;
    return windows;
  }
};

}  // namespace tc
