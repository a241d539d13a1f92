/*
 * Turns broadcast events into flags and counters that a headless run polls between frames. Each
 * watch subscribes under its own address with a callback that captures `this`, so its destructor
 * must unsubscribe. What was broadcast before a watch existed is lost to it, so it has to be built
 * ahead of the frames it judges.
 */
#include "app/HeadlessBoot.h"

#include <cstdio>

#include "app/Headless.h"
#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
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

MapEntryScreensWatch::MapEntryScreensWatch() {
  EventManager::Subscribe<EvMilestoneAchieved>(this, this, [this](const EvMilestoneAchieved& e) {
    // One started and none completed reads as running, one and one as over; before the first
    // start, zero and zero reads as not running too.
    if (e.name == "splash_screen_started") ++started_;
    if (e.name == "daily_bonus_completed") ++completed_;
  });
}

MapEntryScreensWatch::~MapEntryScreensWatch() { EventManager::Unsubscribe<EvMilestoneAchieved>(this, this); }

ChapterMapEntry::ChapterMapEntry(CaseId caseId, int chapter) : caseId_(caseId), chapter_(chapter) {
  EventManager::Subscribe<EvLevelStarted>(this, this, [this](const EvLevelStarted&) { levelStarted_ = true; });
}

ChapterMapEntry::~ChapterMapEntry() { EventManager::Unsubscribe<EvLevelStarted>(this, this); }

bool ChapterMapEntry::Step() {
  if (menu_.Open() && !switched_) {
    // Set first, so later frames never send the switch again.
    switched_ = true;
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
    EventManager::Broadcast(EvSwitchChapter{caseId_, static_cast<uint8_t>(chapter_)});
  }
  if (levelStarted_ && !left_) {
    left_ = true;
    EventManager::Broadcast(EvSwitchToLocationSilently{});
  }
  // A map that is up before the switch does not count.
  return switched_ && MapIsUp() && !screens_.Running();
}

SaveWatch::SaveWatch() {
  EventManager::Subscribe<EvProgressNotSaved>(this, this, [this](const EvProgressNotSaved& e) {
    // The first message is kept. An empty one gets a text, since `Failed` tells failure by a
    // non-empty message.
    if (message_.empty()) message_ = e.message.empty() ? "the service refused it" : e.message;
  });
}

SaveWatch::~SaveWatch() { EventManager::Unsubscribe<EvProgressNotSaved>(this, this); }

int SaveWatch::Finish(int code) const {
  if (!Failed()) return code;
  std::fprintf(stderr, "tilecase: the progress could not be saved: %s\n", message_.c_str());
  return 1;
}

uint64_t RecordWriteHoldingAll() {
  SyncRecordWrites writes;
  return EventManager::SyncBroadcast(writes).holding;
}

bool RecordStored(uint64_t write) {
  SyncRecordWrites writes;
  // A later write counts as well: with 5 asked for, 6 stored is enough.
  return EventManager::SyncBroadcast(writes).stored >= write;
}

}  // namespace tc
