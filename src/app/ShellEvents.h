#pragma once

#include <cstdint>
#include <string>

#include "events/EventManager.h"
#include "gameplay/level/CaseId.h"
#include "ui/WindowID.h"

namespace tc {

// Start over from the loading screen; optionally have the publishing service reset its data,
// and open a window once loading is done.
struct EvRestartApplication {
  bool withDataReset = false;
  WindowID windowIdOnLoadingComplete = WindowID::None;
};

// Seconds of real time the first start-up took; 0 until it has finished.
struct SyncApplicationLoadingTime : Request {
  float value = 0.f;
};

// Load the game scenes of the last played story chapter.
struct EvLoadLastPlayedStoryScene {};

// Load the game scenes of that case's chapter. Sent by case selection, chapter pins, trails,
// level completion and cheats; only the application listens.
struct EvSwitchChapter {
  CaseId caseId = CaseId::None;
  uint8_t chapterId = 0;
};

// The last played story case and chapter, answered from the saved record.
struct SyncLastLoadedStoryScene : Request {
  CaseId caseId = CaseId::None;
  int32_t chapterId = 0;
};

// Privacy counts as accepted (or not any more).
struct EvPrivacyCheckUpdate {
  bool gdprAccepted = false;
};

// Whether privacy counts as accepted; the publishing service's start-up gate waits on it.
struct SyncPrivacyCheckStatus : Request {
  bool accepted = false;
};

// The player's segment from the saved record; empty when nobody answers.
struct SyncUserSegment : Request {
  std::string segmentName;
};

}  // namespace tc
