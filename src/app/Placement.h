#pragma once

#include <string>
#include <vector>

namespace tc {

namespace platform {
class GameObject;
}

// What a player reads and presses on a screen, checked for what breaks its layout: two texts
// or buttons over each other, a label past its button or under its icon, anything off the
// screen. The words are their drawn lines, not their rectangles; what is faded out is not
// there; rows of a scroll list are not held to the screen (they scroll in and out) and a tap
// catcher over the whole screen is no button. Each problem names the objects by their paths
// below `root`.
std::vector<std::string> PlacementProblems(platform::GameObject& root);

}  // namespace tc
