#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "platform/ads/AdMediation.h"
#include "platform/engine/DelayedCalls.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/WeakRef.h"

namespace tc::platform {

class Archive;

// How the local ads behave, from data/services/ads.json.
struct LocalAdSettings {
  int64_t initializationDelayMs = 200;
  int64_t loadDelayMs = 1000;
  double fill = 1.0;      // share of loads that find an ad (seeded)
  uint32_t seed = 1;
  int displayFailures = 0;  // the first shows that fail to display
  double videoLengthS = 30;
  double interstitialLengthS = 5;
  // What the viewer does: "watch" to the end, "skip" after skipAfterS, "close" at once.
  std::string viewer = "watch";
  double skipAfterS = 5;

  void Serialize(Archive& a);
  static LocalAdSettings Parse(std::string_view text, std::string_view source);
};

// Stands in for the ad mediation on this machine: loads fill by the seeded rate after the
// file's delay, and a shown ad plays its length and ends as the file's viewer decides. The
// ad's own screen (the countdown with skip or close) is the viewer's choice here.
class LocalAdMediation : public IAdMediation {
 public:
  static constexpr const char* kSettingsPath = "services/ads.json";

  explicit LocalAdMediation(LocalAdSettings settings = {});
  ~LocalAdMediation() override;

  const LocalAdSettings& Settings() const { return settings_; }
  // New settings; the fill draws start again from their seed.
  void Configure(LocalAdSettings settings);
  DelayedCalls& Calls() { return calls_; }
  // In the game window a person watches: the ad's page (its countdown, skip and close) ends
  // it. Otherwise the file's viewer does, with the page drawn meanwhile.
  void SetPersonWatches(bool on) { personWatches_ = on; }
  // The page of the ad being shown, if one is drawn.
  GameObject* PageOrNull() const { return page_.Get(); }

  // The stand-in takes any key and user id.
  void SetSdkKey(const std::string&) override {}
  void SetUserId(const std::string&) override {}
  void Initialize() override;
  void Load(AdUnit unit, const std::string& unitId) override;
  bool IsReady(AdUnit unit, const std::string& unitId) const override;
  void Show(AdUnit unit, const std::string& unitId) override;

 private:
  struct UnitState {
    bool loading = false;
    bool ready = false;
    bool showing = false;
  };
  UnitState& State(AdUnit unit) { return unit == AdUnit::Rewarded ? rewarded_ : interstitial_; }
  const UnitState& State(AdUnit unit) const {
    return unit == AdUnit::Rewarded ? rewarded_ : interstitial_;
  }
  void Post(int64_t delayMs, std::function<void()> fn);
  void DrawPage(AdUnit unit, double lengthS);
  // Ends the show under way (once): the reward when earned, then hidden.
  void Finish(AdUnit unit, int show, bool rewarded);

  LocalAdSettings settings_;
  DelayedCalls calls_;
  std::mt19937 random_;
  UnitState interstitial_;
  UnitState rewarded_;
  int shows_ = 0;
  bool personWatches_ = false;
  WeakRef<GameObject> page_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tc::platform
