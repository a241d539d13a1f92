#include "services/AdShow.h"

#include "events/EventManager.h"
#include "platform/engine/WeakRef.h"
#include "runtime/LevelStateEvents.h"
#include "services/AdManager.h"

namespace tc {

namespace {

void Show(AdManager& ads, AdType type) {
  if (type == AdType::Interstitial) ads.ShowInterstitial(nullptr, nullptr);
  else ads.ShowRewarded(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void ShowAdWhenLoaded(AdManager& ads, AdType type, bool notInLevel) {
  if (ads.IsAdAvailable(type)) {
    Show(ads, type);
    return;
  }
  ads.PreloadAd(type, [life = platform::WeakRef<AdManager>(&ads), type, notInLevel] {
    AdManager* a = life.Get();
    if (!a) return;
    // Late: the player may be in the next level by now, where no ad may cover the field.
    SyncLevelTime level;
    if (notInLevel && EventManager::SyncBroadcast(level).success) return;
    Show(*a, type);
  }, nullptr);
}

}  // namespace tc
