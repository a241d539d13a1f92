#pragma once

namespace tc {

// The device's back key as the game hears it: on the frame it is released, `EvButtonUp` with
// the back key's code, unless the back key or the player's input is locked. Run once a frame,
// after the frame's `EvUpdate`, so a lock taken during it already counts.
void BroadcastBackKeyOnRelease();

}  // namespace tc
