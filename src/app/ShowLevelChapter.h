#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "ui/WindowID.h"

namespace tc {

class WindowsManager;

// The field of the window's context that names its level ("levelId" for the pre-level, failed,
// reward-box and goal windows, "id" for the results), or null when its context names none.
const char* LevelFieldOfWindowContext(const WindowsManager& manager, WindowID id);

// Over the main menu no chapter is loaded, so a level window would show no level: loads the
// chapter holding the context's level, or, with no context, the first level of the last played
// chapter, which becomes the context. The scene comes with the next frame; `firstLevel` is the
// chapter's first level in its case. False with `error` set when the configuration has no such
// chapter.
bool LoadChapterForLevelWindow(nlohmann::json& context, const char* levelField, int32_t& firstLevel,
                               std::string& error);

// Once the chapter scene is in: it numbers its levels from its place in the case.
void NumberLoadedChapter(int32_t firstLevel);

}  // namespace tc
