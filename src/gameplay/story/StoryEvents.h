#pragma once

#include <cstdint>
#include <string>

#include "gameplay/level/CaseId.h"

namespace tc {

// A tutorial step was shown; analytics reports its tracking name.
struct EvTutorialStepActivated {
  std::string trackingName;
};

// The player has just moved into a bought case or chapter.
struct EvChapterUnlocked {
  CaseId caseId = CaseId::None;
  uint8_t chapterId = 0;
};

}  // namespace tc
