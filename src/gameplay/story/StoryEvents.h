#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/CaseId.h"
#include "gameplay/level/LevelId.h"
#include "gameplay/story/MapEvents.h"
#include "gameplay/story/StoryTypes.h"

namespace tc {

class HeroViewScene;
namespace platform {
class TemplateRef;
}

// A tutorial step was shown; analytics reports its tracking name.
struct EvTutorialStepActivated {
  std::string trackingName;
};

// The player has just moved into a bought case or chapter.
struct EvChapterUnlocked {
  CaseId caseId = CaseId::None;
  uint8_t chapterId = 0;
};

// Something belonging to a story-object step has started (completed false) or finished.
struct EvStoryObjectTriggered {
  StoryLineState state;
  bool completed = false;
};

// --- Cut scenes ---

// The cut scene that is playing has finished.
struct EvCutSceneComplete {};
// Sent by a cut scene's broadcaster step and by every dialog line.
struct EvCutSceneEvent {
  CutSceneEvent eventId = CutSceneEvent::None;
};

// --- Dialogs ---

struct EvCreateDialogBackgrounds {
  bool blurBack = false;
  std::vector<CameraMarkerDesc> cameraMarkers;
};
// A captured picture by index, else the given picture (a sprite name).
struct EvSwitchDialogBackground {
  int32_t index = -1;
  std::string sprite;
};
struct EvHideDialogBackground {};

// --- Characters ---

// The template that shows a character in a dialog of a type; null when none.
struct SyncCharacterConfig : Request {
  DialogType type = DialogType::Normal;
  HeroId id = HeroId::Hero000;
  const platform::TemplateRef* characterTemplate = nullptr;
};
// The character views standing in the scene.
struct SyncHeroViewScene : Request {
  std::vector<HeroViewScene*> heroes;
};

}  // namespace tc
