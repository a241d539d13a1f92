#pragma once

namespace tc {

// Taps the dialog that is playing, as a player reading it would; false when none plays.
bool TapCurrentDialog();

}  // namespace tc
