#pragma once

#include <cstdint>

#include "events/EventManager.h"
#include "gameplay/level/CaseId.h"

namespace tc {

// Which chapter's game scenes are loaded (or being loaded); answered by the application.
struct SyncLoadedChapter : Request {
  CaseId caseId = CaseId::RUV;
  int32_t chapterIndex = 0;
};

// A chapter's game scenes are loaded: the game controller starts the game.
struct EvStartGame {};

}  // namespace tc
