#pragma once

#include "platform/present/Tween.h"
#include "runtime/TimerType.h"

namespace tc {

// Tweens on a game clock: they advance as that clock does, so they hold while it is paused and
// jump when game time is promoted. Without a clock service the clock stands still.
platform::TweenClock& GameTweenClock(TimerType type);

}  // namespace tc
