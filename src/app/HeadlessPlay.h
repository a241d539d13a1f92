#pragma once

#include <functional>

#include "app/Headless.h"

namespace tc {

namespace platform {
class Engine;
}

// Plays the game headless as a player would: presses Play in the main menu and lets auto-play
// play, choreographies skipped, until `options.playLevels` levels are won; a lost level is
// tried again. With `options.failLevels` each level is given up as soon as it starts, until that
// many are lost. One JSON line per level played on standard output; `picture` is taken while the
// last level is under way. The exit code.
int PlayLevels(platform::Engine& engine, const HeadlessOptions& options,
               const std::function<bool()>& picture);

}  // namespace tc
