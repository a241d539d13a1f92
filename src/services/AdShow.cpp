#include "services/AdShow.h"

#include "platform/engine/WeakRef.h"
#include "services/AdManager.h"

namespace tc {

namespace {

void Show(AdManager& ads, AdType type) {
  if (type == AdType::Interstitial) ads.ShowInterstitial(nullptr, nullptr);
  else ads.ShowRewarded(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void ShowAdWhenLoaded(AdManager& ads, AdType type) {
  if (ads.IsAdAvailable(type)) {
    Show(ads, type);
    return;
  }
  ads.PreloadAd(type, [life = platform::WeakRef<AdManager>(&ads), type] {
    if (AdManager* a = life.Get()) Show(*a, type);
  }, nullptr);
}

}  // namespace tc
