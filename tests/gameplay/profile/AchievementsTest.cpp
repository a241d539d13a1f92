/*
 * Drives the achievement components over the event bus and checks the two places their progress
 * goes: update events for the saved record and calls on a fake platform service. The fixture
 * answers the components' queries from its own maps and writes updates back into the record, so a
 * later query sees what was reported before. A test fills the record and the stored levels first,
 * then adds a component, whose first frame already compares them with the target, and then
 * broadcasts results.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/Achievements.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/WindowEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/services/FakeGameServices.h"

namespace tc {
namespace {

// The saved record's side of the achievements, the stored level results and the current
// chapter, answered over the bus; the platform is a fake that drops calls while signed out.
class AchievementsTest : public ::testing::Test {
 protected:
  AchievementsTest() { EventManager::CleanUp(); }
  void SetUp() override {
    previous = platform::IGameServices::SetCurrent(&services);
    for (const char* id : {"CompleteTUTCase", "Earn8000ScoreKZQ25", "CollectAllStarsKZQCh01",
                           "Earn3StarsOnLevel", "OpenMysteryBoxes"}) {
      services.achievements[id];
    }
    services.signedIn = true;
    EventManager::Subscribe<SyncAchievementStats>(this, &keys[0], [this](SyncAchievementStats& r) {
      // The answer is a pointer into the map. std::map keeps its nodes in place, so the pointer
      // stays valid when other ids are inserted; an id not seen before starts with default stats.
      AchievementStats& s = record[r.id];
      s.id = r.id;
      r.stats = &s;
    });
    EventManager::Subscribe<EvUpdateAchievement>(this, &keys[1], [this](const EvUpdateAchievement& e) {
      updates.push_back(e);
      record[e.id].counter = e.counter;
      record[e.id].completed = e.unlocked;
    });
    EventManager::Subscribe<SyncLevelStats>(this, &keys[2], [this](SyncLevelStats& r) {
      // Case and index are packed into one int, which stays unique while an index is below 1000. A
      // level without an entry leaves the request as it came.
      const auto it = levels.find(r.levelId.index + 1000 * static_cast<int>(r.levelId.caseId));
      if (it != levels.end()) r.levelStats = it->second;
    });
    EventManager::Subscribe<SyncCurrentChapter>(this, &keys[3], [this](SyncCurrentChapter& r) {
      r = chapter;
    });
  }
  void TearDown() override {
    // The handlers capture this, so they are dropped before the fixture's members are destroyed.
    EventManager::CleanUp();
    platform::IGameServices::SetCurrent(previous);
  }

  // Builds the component on an inactive object so that its id and targets are in place before
  // activation; activated first, it would start up with default values. The returned pointer is of
  // no use if the component removes itself in that first frame.
  template <class T>
  T* Add(AchievementId id, std::function<void(T&)> setUp = {}) {
    platform::GameObject* object = platform::GameObject::Create("Achievement");
    object->SetActive(false);
    T* a = object->AddComponent<T>();
    a->id = id;
    if (setUp) setUp(*a);
    object->SetActive(true);
    engine.Frame(0.02f);  // Start runs Init
    return a;
  }
  // Fills what a SyncLevelStats query will answer and tells nobody. Result below announces without
  // storing, so a test that needs both calls both, Stored first.
  void Stored(LevelId id, int32_t score, int32_t stars) {
    LevelStats s;
    s.score = score;
    s.stars = stars;
    levels[id.index + 1000 * static_cast<int>(id.caseId)] = s;
  }
  static void Result(LevelId id, int32_t score, int32_t stars) {
    LevelStats s;
    s.score = score;
    s.stars = stars;
    EventManager::Broadcast(EvLevelStatsChanged{id, s});
  }

  platform::Engine engine;
  platform::FakeGameServices services;
  platform::IGameServices* previous = nullptr;
  std::map<AchievementId, AchievementStats> record;
  std::map<int, LevelStats> levels;
  SyncCurrentChapter chapter;
  std::vector<EvUpdateAchievement> updates;
  platform::LogCapture log;
  char keys[4] = {};
};

const LevelId kKzq25(CaseId::KZQ, 24);

TEST_F(AchievementsTest, AStoredCounterAtTheTargetUnlocksWithoutCheckingTheResults) {
  // The counter equals the target while completed is still false. Start-up must send the unlock to
  // the platform and leave the record as it is.
  record[AchievementId::Earn8000ScoreKZQ25].counter = 8000;
  Stored(kKzq25, 9000, 3);  // a check of the results would report 9000
  Add<AchievementEarnScoreOnLevel>(AchievementId::Earn8000ScoreKZQ25, [](auto& a) {
    a.levelId = kKzq25;
    a.targetScore = 8000;
  });
  EXPECT_EQ(services.calls, std::vector<std::string>{"unlock Earn8000ScoreKZQ25"});
  EXPECT_TRUE(updates.empty());
}

TEST_F(AchievementsTest, AScoreReportsItsBestAndALowerResultKeepsIt) {
  Stored(kKzq25, 7000, 2);
  auto* a = Add<AchievementEarnScoreOnLevel>(AchievementId::Earn8000ScoreKZQ25, [](auto& a) {
    a.levelId = kKzq25;
    a.targetScore = 8000;
  });
  // This report comes from start-up, before a result is broadcast: 7000 / 8000 * 100 = 87.5
  // percent, short of the unlock.
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].counter, 7000);
  EXPECT_FALSE(updates[0].unlocked);
  EXPECT_EQ(services.calls.back(), "increment Earn8000ScoreKZQ25 7000/8000");
  EXPECT_DOUBLE_EQ(services.Progress("Earn8000ScoreKZQ25"), 87.5);
  EXPECT_TRUE(log.Contains("Earn8000ScoreKZQ25. Current 7000. Target 8000. Progress 87.5"));

  // The counter is the best score so far: 5000 is below 7000 and changes nothing, and the 9000
  // belongs to another level. 8200 then replaces 7000 and is kept whole, not cut down to the
  // target of 8000.
  Result(kKzq25, 5000, 1);
  EXPECT_EQ(a->CurrentValue(), 7000);
  Result(LevelId(CaseId::KZQ, 3), 9000, 3);  // another level
  EXPECT_EQ(a->CurrentValue(), 7000);
  Result(kKzq25, 8200, 3);
  EXPECT_EQ(a->CurrentValue(), 8200);
  EXPECT_TRUE(updates.back().unlocked);
  EXPECT_TRUE(services.IsUnlocked("Earn8000ScoreKZQ25"));
}

TEST_F(AchievementsTest, EveryStarOfAChapterIsNeeded) {
  chapter.caseId = CaseId::KZQ;
  chapter.chapterId = 1;
  chapter.minLevelIndex = 10;
  chapter.maxLevelIndex = 19;
  chapter.success = true;
  // Indexes 10 to 19 include both ends, so ten levels need 10 * 3 = 30 stars. The last has two,
  // which makes 9 * 3 + 2 = 29.
  for (int i = 10; i <= 19; ++i) Stored(LevelId(CaseId::KZQ, i), 100, i == 19 ? 2 : 3);
  Add<AchievementsCollectAllStarsInChapter>(AchievementId::CollectAllStarsKZQCh01, [](auto& a) {
    a.caseId = CaseId::KZQ;
    a.chapterId = 1;
  });
  EXPECT_TRUE(log.Contains("Earned stars count 29. StarsNeeded 30"));
  EXPECT_TRUE(updates.empty()) << "29 of 30 stars report nothing";

  EventManager::Broadcast(EvChapterInitialized{CaseId::KZQ, 0});  // another chapter
  EXPECT_TRUE(updates.empty());
  // The stored entry is raised before the event goes out, so a recount started by the event finds
  // 27 + 3 = 30 stars.
  Stored(LevelId(CaseId::KZQ, 19), 100, 3);
  Result(LevelId(CaseId::KZQ, 19), 100, 3);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(updates[0].unlocked);
  EXPECT_TRUE(services.IsUnlocked("CollectAllStarsKZQCh01"));
}

TEST_F(AchievementsTest, AForcedUnlockIsForItsOwnIdOnly) {
  auto* a = Add<AchievementOpenMysteryBoxes>(AchievementId::OpenMysteryBoxes,
                                             [](auto& a) { a.mysteryBoxCount = 10; });
  EventManager::Broadcast(EvUnlockAchievement{AchievementId::Earn3StarsOnLevel});
  EXPECT_FALSE(services.IsUnlocked("OpenMysteryBoxes"));
  // A forced unlock goes to the platform without touching the counter, which stays at 0 of 10.
  EventManager::Broadcast(EvUnlockAchievement{AchievementId::OpenMysteryBoxes});
  EXPECT_EQ(a->CurrentValue(), 0);
  EXPECT_TRUE(services.IsUnlocked("OpenMysteryBoxes"));
  EXPECT_TRUE(log.Contains("Force unlock achievement OpenMysteryBoxes"));

  EventManager::Broadcast(EvCheatRevealAchievement{});
  EXPECT_TRUE(services.achievements["OpenMysteryBoxes"].revealed);
}

TEST_F(AchievementsTest, ThreeStarsCountOnlyUntilTheUnlock) {
  auto* a = Add<AchievementEarn3StarsInLevel>(AchievementId::Earn3StarsOnLevel);
  Result(LevelId(CaseId::TUT, 1), 500, 2);
  EXPECT_TRUE(updates.empty());
  Result(LevelId(CaseId::TUT, 2), 900, 3);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(services.IsUnlocked("Earn3StarsOnLevel"));
  // The achievement is done at its first three-star result, so a second one neither raises the
  // counter past 1 nor sends another update.
  Result(LevelId(CaseId::TUT, 3), 900, 3);
  EXPECT_EQ(updates.size(), 1u);
  EXPECT_EQ(a->CurrentValue(), 1);
}

TEST_F(AchievementsTest, MysteryBoxesAndCompletedLevelsCountUp) {
  auto* boxes = Add<AchievementOpenMysteryBoxes>(AchievementId::OpenMysteryBoxes,
                                                 [](auto& a) { a.mysteryBoxCount = 2; });
  EventManager::Broadcast(EvMysteryBoxOpened{});
  EXPECT_EQ(boxes->CurrentValue(), 1);
  EventManager::Broadcast(EvMysteryBoxOpened{});
  EXPECT_TRUE(services.IsUnlocked("OpenMysteryBoxes"));

  const LevelId last(CaseId::TUT, 9);
  Add<AchievementCompleteLevel>(AchievementId::CompleteTUTCase, [&](auto& a) { a.levelId = last; });
  Result(last, 100, 0);  // stored without a star: not completed
  EXPECT_FALSE(services.IsUnlocked("CompleteTUTCase"));
  Result(last, 100, 1);
  EXPECT_TRUE(services.IsUnlocked("CompleteTUTCase"));
}

TEST_F(AchievementsTest, ProgressMadeWhileSignedOutReachesThePlatformAtSignIn) {
  // Has to precede Add, because start-up inside Add already finds the level completed and tries to
  // unlock.
  services.signedIn = false;
  const LevelId last(CaseId::TUT, 9);
  Stored(last, 100, 2);
  Add<AchievementCompleteLevel>(AchievementId::CompleteTUTCase, [&](auto& a) { a.levelId = last; });
  ASSERT_EQ(updates.size(), 1u) << "the record keeps the progress";
  EXPECT_TRUE(updates[0].unlocked);
  EXPECT_TRUE(services.calls.empty()) << "the platform dropped the call";

  // Signing in sends the dropped unlock once, without another level result.
  services.FinishSignIn();
  EXPECT_EQ(services.calls, std::vector<std::string>{"unlock CompleteTUTCase"});
  EXPECT_TRUE(services.IsUnlocked("CompleteTUTCase"));
}

TEST_F(AchievementsTest, AnIdWithoutPlatformAchievementLogsAndRemovesItself) {
  services.achievements.erase("OpenMysteryBoxes");
  for (AchievementId id : {AchievementId::None, AchievementId::OpenMysteryBoxes,
                           static_cast<AchievementId>(42)}) {
    platform::GameObject* object = nullptr;
    // The component is gone by the time Add returns, so its object is caught in the setup
    // callback, which runs while the component still exists.
    Add<AchievementOpenMysteryBoxes>(id, [&](auto& a) { object = &a.GetGameObject(); });
    EXPECT_TRUE(log.Contains("SelectAchivementForCase: Unknow achievement id: " +
                             std::to_string(static_cast<int>(id))));
    EXPECT_EQ(object->GetComponent<AchievementOpenMysteryBoxes>(), nullptr);
  }
  EventManager::Broadcast(EvMysteryBoxOpened{});
  EXPECT_TRUE(updates.empty());
}

}  // namespace
}  // namespace tc
