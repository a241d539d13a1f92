#pragma once

#include <initializer_list>

#include "gameplay/level/LevelId.h"
#include "runtime/ICommand.h"
#include "ui/UIGroup.h"

namespace tc {

class Executor;

namespace flow {

// Shows or hides these groups together, each with its animation.
CommandPtr ShowGroups(std::initializer_list<UIGroup> groups, bool visible);

// Queues the story point of a level and moment: nothing when the chapter has none or the
// player has seen it (unless the cheat repeats story points).
void QueueStoryPoint(Executor& executor, const LevelId& levelId, StoryPointType type);

}  // namespace flow

}  // namespace tc
