#pragma once

#include "services/AdPayloads.h"

namespace tc {

class AdManager;

// An ad on demand (the cheats window's buttons, continuing out of a level's results): the ad
// facade answers with ShowAdWhenLoaded.
struct EvShowAdOnDemand {
  AdType type = AdType::Interstitial;
  // One that loads only once a level is in play again is not shown then.
  bool notInLevel = false;
};

// Shows an interstitial or a rewarded video, without callbacks, when one is ready; otherwise
// asks for one and shows it once it has loaded (with notInLevel, unless a level exists by then).
void ShowAdWhenLoaded(AdManager& ads, AdType type, bool notInLevel = false);

}  // namespace tc
