#pragma once

namespace CLI {
class App;
}

namespace tc {

// --screen WxH and --safe-area X,Y,W,H: the device a run pretends to be. The game area then
// fills the screen, as on a phone, instead of a letterboxed 540 × 960.
void AddScreenOptions(CLI::App& root);

}  // namespace tc
