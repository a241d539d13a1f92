/*
 * Checks how a finished level moves the player's skill number and how the change is passed on. The
 * table test calls NextSkill directly with a record and a result. The scene tests add a
 * LevelDifficultyController, answer its request for the saved record, broadcast completions and
 * record the EvUserSkillChanged events it sends; a PlayerSkillCounter then shows the same events
 * as text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "LevelWorld.h"
#include "gameplay/level/LevelDifficultyController.h"
#include "gameplay/level/PlayerSkillCounter.h"
#include "gameplay/level/SkillEvents.h"
#include "platform/engine/GameObject.h"
#include "runtime/GlobalCache.h"

namespace tc {
namespace {

using testing::Recorder;

const LevelId kLevel(CaseId::RUV, 4);
const LevelId kOther(CaseId::RUV, 3);

// Every result is for kLevel, so a record whose last level is kLevel makes it a replay and kOther
// makes it a first try.
EvLevelCompleted Result(int32_t stars, LevelFailReason reason = LevelFailReason::None) {
  EvLevelCompleted ev;
  ev.id = kLevel;
  ev.stats.stars = stars;
  ev.stats.levelFailed = reason != LevelFailReason::None;
  ev.failReason = reason;
  return ev;
}

UserSkill Record(int32_t skill, std::optional<LevelId> last = std::nullopt, int32_t lastStars = 0) {
  UserSkill record(skill);
  if (last) {
    // Levels and stars are matched by position, so both lists are filled together or both stay
    // empty.
    record.levels.push_back(*last);
    record.levelsStars.push_back(lastStars);
  }
  return record;
}

struct SkillCase {
  const char* name;
  UserSkill record;
  EvLevelCompleted result;
  // Empty means that no new skill is given at all, which differs from a result equal to the old
  // skill.
  std::optional<int32_t> next;
};

TEST(LevelDifficulty, TheSkillFollowsTheStars) {
  // Three stars lift 2 straight to 5 but 7 only to 8, and 10 is the ceiling. One star costs a
  // point and two stars cost none; repeating the same level with the same stars costs one more, so
  // 5 falls to 3 or to 4. Losing by time or moves costs one, down to 0 at the lowest.
  const SkillCase cases[] = {
      {"three stars below the base", Record(2), Result(3), 5},
      {"three stars above it", Record(7), Result(3), 8},
      {"ten stays ten", Record(10), Result(3), 10},
      {"one star replayed after one", Record(5, kLevel, 1), Result(1), 3},
      {"one star after another level", Record(5, kOther, 1), Result(1), 4},
      {"one star replayed after two", Record(5, kLevel, 2), Result(1), 4},
      {"two stars replayed after two", Record(5, kLevel, 2), Result(2), 4},
      {"two stars after another level", Record(5, kOther, 2), Result(2), 5},
      {"out of time with no star", Record(5), Result(0, LevelFailReason::OutOfTime), 4},
      {"zero stays zero", Record(0), Result(0, LevelFailReason::OutOfMoves), 0},
      {"a quit changes nothing", Record(5), Result(0, LevelFailReason::Quit), std::nullopt},
  };
  for (const SkillCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LevelDifficultyController::NextSkill(c.record, c.result), c.next);
  }
}

class LevelDifficultyInScene : public testing::GameDataWorld {
 protected:
  void SetUp() override {
    GameDataWorld::SetUp();
    cache = std::make_unique<GlobalCache>();
    EventManager::Subscribe<SyncUserSkill>(&key_, &key_, [this](SyncUserSkill& r) {
      // Hands out a pointer to the fixture's own record, so a test that assigns a new record
      // changes what later requests see.
      r.userSkillOrNull = &record;
    });
    platform::GameObject::Create("Difficulty")->AddComponent<LevelDifficultyController>();
    Frames(1);
  }
  void TearDown() override {
    // The handler captures this fixture, so it is removed before the members go away.
    EventManager::Unsubscribe<SyncUserSkill>(&key_, &key_);
    cache->Dispose();
    cache.reset();
    GameDataWorld::TearDown();
  }
  std::unique_ptr<GlobalCache> cache;
  UserSkill record = Record(5, kOther, 2);
  Recorder<EvUserSkillChanged> changes;

 private:
  // Only the address is used, to identify the subscription; the value doesn't matter.
  static inline const char key_ = 0;
};

TEST_F(LevelDifficultyInScene, AnUnchangedSkillIsStillSentAndFastRunsSendNothing) {
  // Two stars after another level leave the skill at 5, yet the event must go out, since it also
  // carries the level and its stars.
  EventManager::Broadcast(Result(2));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes.back().userSkill, 5);
  EXPECT_EQ(changes.back().levelId, kLevel);
  EXPECT_EQ(changes.back().levelStars, 2);
  EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
  EventManager::Broadcast(Result(3));
  EXPECT_EQ(changes.size(), 1u);
}

// The diagnostics' counter starts from the saved record and follows each change while it shows.
TEST_F(LevelDifficultyInScene, TheSkillCounterShowsTheRecordThenEveryChange) {
  // Set before the counter is created, because its first text comes from the record. The fixture
  // never updates the record afterwards, so the later texts can only come from the events.
  record = Record(6);
  platform::GameObject* object = platform::GameObject::Create("Skill");
  auto* counter = object->AddComponent<PlayerSkillCounter>();
  Frames(1);
  EXPECT_EQ(counter->Text(), "Skill: 6");
  EventManager::Broadcast(Result(3));
  EXPECT_EQ(counter->Text(), "Skill: 7") << "the controller's change, as the record stores it";
  object->SetActive(false);
  EventManager::Broadcast(EvUserSkillChanged{2, kLevel, 0});
  EXPECT_EQ(counter->Text(), "Skill: 7") << "hidden, it does not follow";
  object->SetActive(true);
  // Once shown again, the counter has to be listening again: the next change reaches it, while the
  // one sent during its absence did not.
  EventManager::Broadcast(EvUserSkillChanged{9, kLevel, 3});
  EXPECT_EQ(counter->Text(), "Skill: 9");
}

}  // namespace
}  // namespace tc
