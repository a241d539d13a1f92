#pragma once

#include <functional>

#include "app/Headless.h"

namespace tc {

namespace platform {
class Engine;
}

// Plays the game headless as a player would: presses Play in the main menu and lets auto-play
// play, choreographies skipped, until `options.playLevels` levels are won; a lost level is
// tried again. One JSON line per level played on standard output; `picture` is taken while the
// last level is under way. The exit code.
int PlayLevels(platform::Engine& engine, const HeadlessOptions& options,
               const std::function<bool()>& picture);

// Presses Play and runs until the first map entry's splash screen and daily bonus are over
// (at most `options.frames` frames), then prints {"splash", "dailyBonus", "milestones",
// "frames"}; `picture` is taken at the end. The exit code: 1 when they did not end.
int RunUntilMap(platform::Engine& engine, const HeadlessOptions& options,
                const std::function<bool()>& picture);

}  // namespace tc
