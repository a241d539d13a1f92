#pragma once

namespace tc {

// The map's and the story's component types, for scenes and prepared objects.
void RegisterStoryComponents();
// The case carousel, its cards, tabs and the case and chapter unlock windows.
void RegisterCaseSelection();

}  // namespace tc
