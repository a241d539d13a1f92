#pragma once

namespace tc {

// Makes the application's components (and the runtime's) known to scene data.
void RegisterAppComponents();

}  // namespace tc
