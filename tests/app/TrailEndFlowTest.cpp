#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Headless.h"
#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "platform/engine/DeviceClock.h"
#include "gameplay/level/LevelEvents.h"
#include "runtime/EnumUtils.h"
#include "ui/Window.h"

namespace tc {
namespace {

// The built-in trail on case CT_CT001 ends at this second; the timed trail on TCT_CT001
// starts the second after.
constexpr int64_t kLastSecondOfTheTrailMs = 1'830'297'599'000;

struct Seen {
  std::vector<CaseId> switches;
  std::vector<WindowID> opened;
  CaseId loadedAtEnd = CaseId::None;
  bool endsInATrail = true;
};

// The map of `caseName` at the trail's last second, then `framesOnMap` frames: what switched,
// what opened and which chapter is loaded at the end.
Seen RunOnTheMapAsTheTrailEnds(const char* caseName, long framesOnMap, int64_t serverTimeMs) {
  EventManager::CleanUp();
  // The clock stands still through the start-up and moves a frame's time per frame on the map,
  // so the second ends at the same point of every run.
  platform::ManualDeviceClock clock(serverTimeMs);
  platform::IDeviceClock* previousClock = platform::IDeviceClock::SetCurrent(&clock);
  Seen seen;
  static const char kKey = 0;
  HeadlessMapOptions options;
  options.dataDir = TC_DATA_DIR;
  options.caseName = caseName;
  options.serverTimeMs = serverTimeMs;
  options.onMap = [&](long frames) {
    if (frames == 0) {
      EventManager::Subscribe<EvSwitchChapter>(&kKey, &seen, [&](const EvSwitchChapter& e) {
        seen.switches.push_back(e.caseId);
      });
      EventManager::Subscribe<EvWindowOpened>(&kKey, &seen,
                                              [&](const EvWindowOpened& e) { seen.opened.push_back(e.id); });
    }
    clock.AdvanceMs(1000 / 60);
    return frames >= framesOnMap;
  };
  options.resultJson = [&] {
    SyncLoadedChapter loaded;
    seen.loadedAtEnd = EventManager::SyncBroadcast(loaded).caseId;
    const CaseDesc* at = GameConfigController::Current().GetConfig().FindCaseDesc(seen.loadedAtEnd);
    seen.endsInATrail = !at || at->isChallengeTrail;
    return std::string("{}");
  };
  ::testing::internal::CaptureStdout();
  const int code = RunHeadlessMap(options);
  ::testing::internal::GetCapturedStdout();
  platform::IDeviceClock::SetCurrent(previousClock);
  EXPECT_EQ(code, 0);
  EventManager::Unsubscribe<EvSwitchChapter>(&kKey, &seen);
  EventManager::Unsubscribe<EvWindowOpened>(&kKey, &seen);
  return seen;
}

// The trail windows among those opened (an intro, an unlock notice), by name.
std::string TrailWindows(const std::vector<WindowID>& ids) {
  std::string s;
  for (WindowID id : ids) {
    if (ToString(id).find("ChallengeTrails") != std::string::npos) s += ToString(id) + " ";
  }
  return s;
}

// The next event starts the second this one ends: the player in the ended trail goes back to
// the story, not on into the next trail with its intro; so does one who enters the trail just
// after its end, as the next one runs.
TEST(TrailEndFlowTest, ATrailEndingWhileThePlayerIsInItReturnsToTheStoryMap) {
  for (const int64_t at : {kLastSecondOfTheTrailMs, kLastSecondOfTheTrailMs + 1000}) {
    SCOPED_TRACE(at);
    const Seen seen = RunOnTheMapAsTheTrailEnds("CT_CT001", 1200, at);
    EXPECT_EQ(seen.switches.size(), 0u) << "the exit loads the last story chapter, no trail";
    EXPECT_FALSE(seen.endsInATrail) << ToString(seen.loadedAtEnd);
    EXPECT_EQ(TrailWindows(seen.opened), "");
  }
}

TEST(TrailEndFlowTest, ATrailEndingWhileThePlayerIsOnTheStoryMapChangesNothingThere) {
  const Seen seen = RunOnTheMapAsTheTrailEnds("KZQ", 1200, kLastSecondOfTheTrailMs);
  EXPECT_TRUE(seen.switches.empty());
  EXPECT_EQ(seen.loadedAtEnd, CaseId::KZQ);
  EXPECT_EQ(TrailWindows(seen.opened), "");
}

}  // namespace
}  // namespace tc
