#pragma once

namespace tc {

namespace platform {
class Engine;
}

// Taps the line of the dialog that is playing, through the engine's input, as a player reading
// it would; false when no dialog plays or nothing of it takes the tap.
bool TapCurrentDialog(platform::Engine& engine);

}  // namespace tc
