#pragma once

#include <cstdint>
#include <string>

#include "platform/sdk/SdkEvent.h"

namespace tc::platform {

enum class AdUnit { Interstitial, Rewarded };

// What one ad unit reports. Load failures carry the mediation's error code.
struct AdUnitEvents {
  SdkEvent<> OnLoaded;
  SdkEvent<int> OnLoadFailed;
  SdkEvent<> OnDisplayed;
  SdkEvent<> OnClicked;
  SdkEvent<> OnHidden;
  SdkEvent<int> OnDisplayFailed;
  SdkEvent<> OnRevenuePaid;
  SdkEvent<> OnReceivedReward;  // rewarded unit only
};

// The ad mediation service: one interstitial and one rewarded unit, loaded and shown by unit
// id. Every event comes later, between frames, never inside a call.
class IAdMediation {
 public:
  virtual ~IAdMediation() = default;

  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void SetUserId(const std::string& id) = 0;
  virtual void Initialize() = 0;
  virtual void Load(AdUnit unit, const std::string& unitId) = 0;
  virtual bool IsReady(AdUnit unit, const std::string& unitId) const = 0;
  virtual void Show(AdUnit unit, const std::string& unitId) = 0;

  SdkEvent<> OnSdkInitialized;
  AdUnitEvents& Events(AdUnit unit) { return unit == AdUnit::Rewarded ? rewarded_ : interstitial_; }

  // The mediation the game uses; null until one is installed.
  static IAdMediation* CurrentOrNull();
  static IAdMediation* SetCurrent(IAdMediation* mediation);

 private:
  AdUnitEvents interstitial_;
  AdUnitEvents rewarded_;
};

}  // namespace tc::platform
