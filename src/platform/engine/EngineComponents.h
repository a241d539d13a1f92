#pragma once

namespace tc::platform {

// Makes the engine's own components known to scene and prepared-object data.
void RegisterEngineComponents();

}  // namespace tc::platform
