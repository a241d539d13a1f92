#pragma once

#include "services/AdPayloads.h"

namespace tc {

class AdManager;

// An ad on demand (the cheats window's buttons): the ad facade answers with ShowAdWhenLoaded.
struct EvShowAdOnDemand {
  AdType type = AdType::Interstitial;
};

// Shows an interstitial or a rewarded video, without callbacks, when one is ready; otherwise
// asks for one and shows it once it has loaded.
void ShowAdWhenLoaded(AdManager& ads, AdType type);

}  // namespace tc
