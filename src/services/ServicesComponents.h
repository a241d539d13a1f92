#pragma once

namespace tc {

// Makes the online services' components known to scene data.
void RegisterServicesComponents();

}  // namespace tc
