#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ads/AdMediation.h"
#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "platform/sdk/SdkEvent.h"
#include "services/AdPayloads.h"

namespace tc::platform {
struct NimbrelResponse;
}

namespace tc {

using AdCallback = std::function<void()>;

// Owns the ad mediation: starts it with the app's key, loads one interstitial and one
// rewarded unit, reloads them with a growing delay after failures and after every show,
// refuses interstitials once anything was bought on the device, and reports the end of a
// rewarded video to whoever asked for it.
class AdMediationController : public platform::Component {
 public:
  // The key and the unit ids are build configuration, never in the repository: they come
  // from these environment variables and are never logged.
  static constexpr const char* kSdkKeyVariable = "TILECASE_AD_SDK_KEY";
  static constexpr const char* kInterstitialVariable = "TILECASE_AD_INTERSTITIAL_UNIT";
  static constexpr const char* kRewardedVariable = "TILECASE_AD_REWARDED_UNIT";

  static AdMediationController* Instance() { return instance_.Get(); }

  int retryAttempt = 0;
  AdCallback OnSuccessRewarded = [] {};
  // The failure path of the rewarded video being shown.
  AdCallback OnFailedRewarded;
  AdCallback OnInterstitialAdClosed = [] {};
  AdCallback OnRewardedAdOpened = [] {};
  AdCallback OnRewardedAdLoaded = [] {};
  AdCallback OnRewardedAdFailedToLoad = [] {};

  bool IsReady(platform::AdUnit unit) const;
  void Load(platform::AdUnit unit);
  void Show(platform::AdUnit unit);
  // Each reload's delay after a load failure, in seconds, in order (the headless report).
  const std::vector<int64_t>& RetryDelaysS() const { return retryDelaysS_; }
  int LoadAttempts() const { return loadAttempts_; }

  // Public actions with no caller in code.
  void ShowRewardedAd();
  void RequestRewardedAd();

  // Run once on the unit's next load result.
  void AddLoadCallbacks(platform::AdUnit unit, AdCallback onSuccess, AdCallback onFail);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Unit {
    std::string id;
    int64_t reloadInMs = -1;  // < 0: none scheduled
    std::vector<std::pair<AdCallback, AdCallback>> loadCallbacks;
  };
  Unit& UnitOf(platform::AdUnit unit) { return unit == platform::AdUnit::Rewarded ? rewarded_ : interstitial_; }
  const Unit& UnitOf(platform::AdUnit unit) const {
    return unit == platform::AdUnit::Rewarded ? rewarded_ : interstitial_;
  }
  void OnSdkInitialized();
  void SetUpUnit(platform::AdUnit unit);
  void OnLoaded(platform::AdUnit unit);
  void OnLoadFailed(platform::AdUnit unit);
  void OnDisplayFailed(platform::AdUnit unit);
  void OnHidden(platform::AdUnit unit);

  static inline platform::WeakRef<AdMediationController> instance_;
  Unit interstitial_;
  Unit rewarded_;
  bool rewardEarned_ = false;
  bool unitsSetUp_ = false;
  std::vector<int64_t> retryDelaysS_;
  int loadAttempts_ = 0;
};

// What every window uses to ask whether an ad is ready, to preload one and to show one; also
// shows an interstitial when the publishing service asks for one.
class AdManager : public platform::Component {
 public:
  static constexpr const char* kIapPurchasedKey = "IapPurchased";

  static AdManager* Instance() { return instance_.Get(); }
  static inline platform::SdkEvent<AdType> OnAdAvailable;
  static inline platform::SdkEvent<AdType> OnAdUnavaiable;

  bool IsAdAvailable(AdType type) const;
  void PreloadAd(AdType type, AdCallback OnLoadSuccess, AdCallback OnLoadFail);
  void ShowInterstitial(AdCallback OnClose, AdCallback OnDisplayFail);
  void ShowRewarded(AdCallback OnSucces, AdCallback OnFail, AdCallback OnClose,
                    AdCallback OnDisplayFail);

  // The ad units' load results (the mediation controller reports them).
  static void ReportAvailability(platform::AdUnit unit, bool available);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnNimbrelEvent(const platform::NimbrelResponse& response);

  static inline platform::WeakRef<AdManager> instance_;
};

// Turns the two rewarded-video events of the bus into calls of the ad manager and answers
// with bus events.
class RewardedAdhandler : public platform::Component {
 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void OnAdRequestReward(const EvAdRequestReward& e);
  void OnAdRewardStart(const EvAdRewardStart& e);
  void OnRewardedVideoReady(SyncRewardedVideoReady& r);
  AdManager* manager_ = nullptr;
};

// Holds the publishing service's ad hooks; it has nothing to do in this game.
class NimbrelAdController : public platform::Component {};

}  // namespace tc
