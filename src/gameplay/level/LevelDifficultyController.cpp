/*
 * Turns a completed level into a new player skill. The handler fetches the skill record over the
 * bus, NextSkill computes a value from it and the event, and the result is broadcast. The
 * controller holds no state, so history comes only from the record, which must not yet contain the
 * result being judged, or every result would look like a replay.
 */
#include "gameplay/level/LevelDifficultyController.h"

#include <algorithm>

#include "runtime/Choreography.h"
#include "gameplay/level/SkillEvents.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"

namespace tc {

namespace {

void Trace(std::string_view text) { LogUtils::LogTraceMaroon(text); }

}  // namespace

void LevelDifficultyController::OnEnable() {
  EventManager::Subscribe<&LevelDifficultyController::OnEvLevelCompleted>(this);
}

void LevelDifficultyController::OnDisable() {
  EventManager::Unsubscribe<&LevelDifficultyController::OnEvLevelCompleted>(this);
}

bool LevelDifficultyController::LevelIsReplayed(const UserSkill& record, const LevelId& level,
                                                bool lessThanTwo) {
  // Both lists are checked because back() on an empty vector is undefined.
  if (record.levels.empty() || record.levelsStars.empty()) return false;
  // Only the newest entry counts: a level played two results ago is not a replay.
  if (!(record.levels.back() == level)) return false;
  const int32_t lastStars = record.levelsStars.back();
  Trace(Format("[LevelDifficultyController][LevelIsReplayed] level is replayed, laststars ={0}",
               lastStars));
  return lessThanTwo ? lastStars < 2 : lastStars == 2;
}

std::optional<int32_t> LevelDifficultyController::NextSkill(const UserSkill& record,
                                                            const EvLevelCompleted& ev) {
  // Other failures go on and are judged by their stars.
  if (ev.stats.levelFailed &&
      (ev.failReason == LevelFailReason::Quit || ev.failReason == LevelFailReason::None)) {
    Trace("[LevelDifficultyController][OnEvLevelCompleted] ev.failed skill not changed");
    return std::nullopt;
  }
  int32_t s = record.skill;
  const int32_t stars = ev.stats.stars;
  if (stars == 3) {
    // Skill 2 jumps straight to 5, while 5 becomes 6.
    s = s < BASE_SKILL ? BASE_SKILL : s + STEP;
    Trace(Format("[LevelDifficultyController][OnEvLevelCompleted] stars == 3 increasing skill ={0}", s));
  } else if (stars == 0 || stars == 1) {
    // From skill 6, a first poor result gives 5; a second in a row on the same level gives 4.
    s -= LevelIsReplayed(record, ev.id, true) ? 2 * STEP : STEP;
    Trace(Format("[LevelDifficultyController][OnEvLevelCompleted] stars < 2 decreasing skill ={0}", s));
  } else if (LevelIsReplayed(record, ev.id, false)) {
    s -= STEP;
    Trace(Format("[LevelDifficultyController][OnEvLevelCompleted] stars == 2 decreasing skill ={0}", s));
  }
  // Three stars at skill 10 make 11, which is held at 10.
  const int32_t next = std::clamp(s, MIN_SKILL, MAX_SKILL);
  Trace(Format("[LevelDifficultyController][OnEvLevelCompleted] skill was:{0}, new:{1}",
               record.skill, next));
  return next;
}

void LevelDifficultyController::OnEvLevelCompleted(const EvLevelCompleted& ev) {
  if (SkipChoreographies()) return;
  SyncUserSkill request;
  const UserSkill* record = EventManager::SyncBroadcast(request).userSkillOrNull;
  if (!record) return;
  const auto next = NextSkill(*record, ev);
  if (!next) return;
  EventManager::Broadcast(EvUserSkillChanged{*next, ev.id, ev.stats.stars});
}

}  // namespace tc
