#pragma once

namespace tc {

// Makes the runtime's components known to scene and prepared-object data. Safe to call again.
void RegisterRuntimeComponents();

}  // namespace tc
