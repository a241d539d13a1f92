#include "app/HeadlessBoot.h"

#include "app/Headless.h"
#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "services/TrackingEvents.h"

namespace tc {

MainMenuWatch::MainMenuWatch() {
  EventManager::Subscribe<EvMilestoneAchieved>(this, this, [this](const EvMilestoneAchieved& e) {
    if (e.name == "main_menu_opened") open_ = true;
  });
}

MainMenuWatch::~MainMenuWatch() { EventManager::Unsubscribe<EvMilestoneAchieved>(this, this); }

ChapterMapEntry::ChapterMapEntry(CaseId caseId, int chapter) : caseId_(caseId), chapter_(chapter) {
  EventManager::Subscribe<EvLevelStarted>(this, this, [this](const EvLevelStarted&) { levelStarted_ = true; });
}

ChapterMapEntry::~ChapterMapEntry() { EventManager::Unsubscribe<EvLevelStarted>(this, this); }

bool ChapterMapEntry::Step() {
  if (menu_.Open() && !switched_) {
    switched_ = true;
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
    EventManager::Broadcast(EvSwitchChapter{caseId_, static_cast<uint8_t>(chapter_)});
  }
  if (levelStarted_ && !left_) {
    left_ = true;
    EventManager::Broadcast(EvSwitchToLocationSilently{});
  }
  return switched_ && MapIsUp();
}

}  // namespace tc
