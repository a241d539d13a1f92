#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Archive.h"
#include "runtime/ItemUnit.h"
#include "ui/WindowID.h"

namespace tc {

// How one trail event looks: its intro dialog, texts and images. Authored with the game in
// data/config/challenge_trails_settings.json, one entry per trail case.
struct ChallengeTrailsEventViewDesc {
  CaseId id = CaseId::None;
  WindowID startupDialog = WindowID::None;
  std::string star72;
  std::string star92;
  std::string star176;
  std::string star224;
  std::string eventNameTitle;
  std::string unlockDesc;
  std::string progressBarLocationTooltip;
  std::string starsInfoDesc1;
  std::string starsInfoDesc2;
  std::string pinDecor;
  std::string pinBackground;
  std::string pinTail;
  std::string pinStar;
  std::string progressBarLocation;
  std::string progressBarGame;
  std::string progressBarStar;
  std::string progressBarCounter;

  void Serialize(platform::Archive& a);
};

struct ChallengeTrailsSettings {
  static constexpr const char* kPath = "config/challenge_trails_settings.json";
  std::vector<ChallengeTrailsEventViewDesc> viewDescs;

  void Serialize(platform::Archive& a) { a.Field("viewDescs", viewDescs); }
};

// The trails as the controller sees them now. Without a controller every field keeps its
// default: locked, no event. The descriptions point into the controller's copy of the
// configuration and are valid until the next validation.
struct SyncChallengeTrailState : Request {
  bool isUnlocked = false;
  int32_t levelIndexToUnlock = 0;
  bool hasActiveEvent = false;
  bool hasNextEvent = false;
  int64_t timeLeftInMS = 0;
  bool isNew = false;
  const ChallengeTrailsEventDesc* desc = nullptr;
  const ChallengeTrailsEventViewDesc* viewDesc = nullptr;
};

struct SyncGetCurrentChallengeTrailsEventDesc : Request {
  const ChallengeTrailsEventDesc* desc = nullptr;
  const ChallengeTrailsEventViewDesc* viewDesc = nullptr;
};

// The highest reached tier not yet granted of the run (id, startTime); nothing is granted.
struct SyncCTRewardForGranting : Request {
  CaseId id = CaseId::None;
  int64_t startTime = 0;
  bool hasReward = false;
  const ChallengeTrailsRewardDesc* reward = nullptr;
  int32_t rewardIndex = 0;
};

// Grants every reached tier of the run (id, startTime) not granted yet and stores the new
// index. holdDisplay keeps the counters' display back by each count until the window that
// asked releases them.
struct SyncGrantChallengeTrailsRewards : Request {
  CaseId id = CaseId::None;
  int64_t startTime = 0;
  bool holdDisplay = false;
  std::vector<ItemUnit> granted;
  int32_t rewardGrantedIndex = 0;
};

// The context of an event's intro dialog.
struct ChaillengeTrailsPromoDialogContext {
  const ChallengeTrailsEventDesc* desc = nullptr;
  void Serialize(platform::Archive&) {}
};

// The context of the reward window: the run whose tier was reached.
struct ChallengeTrailsRewardContext {
  CaseId id = CaseId::None;
  int64_t startTimeInSeconds = -1;
  void Serialize(platform::Archive& a) {
    a.Field("id", id).Field("startTimeInSeconds", startTimeInSeconds);
  }
};

// A timed trail's level list, announced to the location's components; nobody answers.
struct SyncLevelsAmountFromConfig : Request {
  std::vector<int32_t> listOfLevels;
  explicit SyncLevelsAmountFromConfig(std::vector<int32_t> levels);
};

// In a timed trail the map's top-stars element shows the trail's timer instead of its stars.
struct TimedChallengeTrailsHUDPartOff : Request {};

// What a trail's tiers are measured against: the stars earned in the case, or for a timed
// trail the number of its listed levels completed (stars alone would open its one tier
// halfway, a level giving up to three).
inline int32_t ChallengeTrailProgress(const ChallengeTrailsEventDesc& event) {
  if (!event.isTimedChallengeTrail) {
    SyncCaseStarsStats r;
    r.caseId = event.id;
    return EventManager::SyncBroadcast(r).starsCount;
  }
  int32_t done = 0;
  for (int32_t number : event.listOfTCTLevels) {
    SyncLevelStats r;
    r.levelId = LevelId{event.id, number - 1};
    if (EventManager::SyncBroadcast(r).levelStats.stars > 0) ++done;
  }
  return done;
}

}  // namespace tc
