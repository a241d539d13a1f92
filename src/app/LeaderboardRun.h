#pragma once

#include <functional>
#include <optional>
#include <string>

#include "gameplay/level/LevelId.h"

namespace tc {

namespace platform {
class Engine;
}

// "RUV-003" or "CT-CT001-005" as a level; none when the text names no level.
std::optional<LevelId> ParseLevelIdText(const std::string& text);

// Starts the services, waits for friends' scores and prints the level's friends leaderboard as
// one JSON line: {"rows": [...], "newScore", "isNewHiscore", "isPlaceGrowUp"}; the exit code.
// With `logIn` a guest is first logged in with the social network, so that friends' rows come.
int RunLeaderboard(platform::Engine& engine, const LevelId& level, long frameLimit, bool logIn,
                   const std::function<bool()>& picture);

}  // namespace tc
