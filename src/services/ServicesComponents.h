#pragma once

namespace tc {

// Makes the online services' components known to scene data.
void RegisterServicesComponents();
// The texts in the player's language alone; every scene's labels use them.
void RegisterTextComponents();

}  // namespace tc
