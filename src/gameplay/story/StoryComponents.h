#pragma once

namespace tc {

// The map's and the story's component types, for scenes and prepared objects.
void RegisterStoryComponents();

}  // namespace tc
