#pragma once

namespace tc {

// The profile's scene components: feature unlocks and scene conditions.
void RegisterProfileComponents();

}  // namespace tc
